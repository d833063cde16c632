#include "app/SceneWindows.h"

#include <QVBoxLayout>

namespace kestrova {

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
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(scene.identifier);
    window->setWindowRole(scene.identifier);
    window->setWindowTitle(scene.title);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    if (scene.sizedToContent)
        layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(scene.content().release());
    auto &open = m_open[scene.identifier];
    open.removeAll(nullptr);
    open.append(window);
    return window;
}

void raiseWindow(QWidget &window)
{
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace kestrova
