#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace kestrova {

class Compositor;

// A declared window: created when it is opened, destroyed when it is closed, its content built
// anew each time.
struct Scene
{
    enum class Kind {
        Window,      // one at a time: opening it again raises the open one
        WindowGroup, // a new window at every opening
    };
    QString identifier; // also the X11 window role, so the desktop (and tests) can tell them apart
    QString title;
    Kind kind = Kind::Window;
    bool sizedToContent = false; // takes its content's size and cannot be resized beyond it
    bool translucent = false;    // the translucent background behind the content
    std::function<std::unique_ptr<QWidget>()> content;
};

// The program's declared windows, opened by identifier.
class SceneWindows : public QObject
{
    Q_OBJECT
public:
    // compositor: whether the translucent scenes may be see-through.
    explicit SceneWindows(const Compositor &compositor, QObject *parent = nullptr);
    ~SceneWindows() override;

    void declare(Scene scene);

    // Opens the scene's window (or raises the open one of a Window scene) and gives it the
    // keyboard; null for an unknown identifier.
    QWidget *open(const QString &identifier);

    // The open windows of a scene.
    QList<QWidget *> windows(const QString &identifier) const;

signals:
    void opened(const QString &identifier, QWidget *window);

private:
    QWidget *create(const Scene &scene);

    const Compositor &m_compositor;
    QHash<QString, Scene> m_scenes;
    QHash<QString, QList<QPointer<QWidget>>> m_open;
};

// A new top-level window (deleted when closed) showing content, not shown yet. Its role is the
// X11 window role; a translucent one has the translucent background behind the content, see-through
// when the compositor runs.
QWidget *hostInWindow(std::unique_ptr<QWidget> content, const QString &title, const QString &role,
                      bool sizedToContent, bool translucent, const Compositor &compositor);

// Brings a window to the front and gives it the keyboard.
void raiseWindow(QWidget &window);

// Centres a window on the screen it is on (the primary screen before it is shown).
void centreWindow(QWidget &window);

} // namespace kestrova
