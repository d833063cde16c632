#pragma once

#include <QObject>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class QMenu;

namespace kestrova {

// A command of the tray icon's context menu; an empty text is a separator.
struct TrayCommand
{
    QString text;
    std::function<void()> run;
};

// The "Kestrova" item in the desktop's tray. Its context menu (a secondary click, or any click
// where the desktop shows only that menu) offers the commands it is given.
class TrayItem : public QObject
{
    Q_OBJECT
public:
    explicit TrayItem(const QList<TrayCommand> &commands, QObject *parent = nullptr);
    ~TrayItem() override;

    void show();
    QSystemTrayIcon &icon() { return m_icon; }
    QMenu &contextMenu() { return *m_contextMenu; }

signals:
    // A primary click on the icon, with the icon's place on screen.
    void activated(const QRect &geometry);

private:
    QSystemTrayIcon m_icon;
    std::unique_ptr<QMenu> m_contextMenu;
};

// The tray icon: the theme's "weather-fog", or Kestrova's own icon when the theme has none.
QIcon trayIcon();

} // namespace kestrova
