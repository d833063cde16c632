#include "app/SceneWindows.h"

#include "app/VisualEffect.h"
#include "platform/Compositor.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace kestrova {

SceneWindows::SceneWindows(const Compositor &compositor, QObject *parent)
    : QObject(parent)
    , m_compositor(compositor)
{
}

SceneWindows::~SceneWindows()
{
    for (const auto &windows : std::as_const(m_open)) {
        for (const QPointer<QWidget> &window : windows)
            delete window.data();
    }
}

void SceneWindows::declare(Scene scene)
{
    const QString identifier = scene.identifier;
    m_scenes.insert(identifier, std::move(scene));
}

QWidget *SceneWindows::open(const QString &identifier)
{
    const auto scene = m_scenes.constFind(identifier);
    if (scene == m_scenes.cend())
        return nullptr;
    const QList<QWidget *> open = windows(identifier);
    QWidget *window = scene->kind == Scene::Kind::Window && !open.isEmpty() ? open.first() : create(*scene);
    raiseWindow(*window);
    emit opened(identifier, window);
    return window;
}

QList<QWidget *> SceneWindows::windows(const QString &identifier) const
{
    QList<QWidget *> result;
    for (const QPointer<QWidget> &window : m_open.value(identifier)) {
        if (window)
            result.append(window.data());
    }
    return result;
}

QWidget *SceneWindows::create(const Scene &scene)
{
    QWidget *window = hostInWindow(scene.content(), scene.title, scene.identifier, scene.sizedToContent,
                                   scene.translucent, m_compositor);
    centreWindow(*window);
    auto &open = m_open[scene.identifier];
    open.removeAll(nullptr);
    open.append(window);
    return window;
}

QWidget *hostInWindow(std::unique_ptr<QWidget> content, const QString &title, const QString &role,
                      bool sizedToContent, bool translucent, const Compositor &compositor)
{
    QWidget *window = translucent ? new VisualEffect(compositor) : new QWidget;
    window->setWindowFlags(Qt::Window);
    if (translucent && compositor.isRunning())
        window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(role);
    window->setWindowRole(role);
    window->setWindowTitle(title);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    if (sizedToContent)
        layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content.release());
    return window;
}

void centreWindow(QWidget &window)
{
    QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    window.adjustSize();
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

void raiseWindow(QWidget &window)
{
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace kestrova
