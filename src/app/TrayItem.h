#pragma once

#include <QObject>
#include <QSystemTrayIcon>

#include <memory>

class QMenu;

namespace kestrova {

// The "Kestrova" item in the desktop's tray.
class TrayItem : public QObject
{
    Q_OBJECT
public:
    explicit TrayItem(QObject *parent = nullptr);
    ~TrayItem() override;

    void show();
    QSystemTrayIcon &icon() { return m_icon; }

signals:
    // A primary click on the icon, with the icon's place on screen.
    void activated(const QRect &geometry);
    void quitRequested();

private:
    QSystemTrayIcon m_icon;
    std::unique_ptr<QMenu> m_contextMenu;
};

// The tray icon: the theme's "weather-fog", or Kestrova's own icon when the theme has none.
QIcon trayIcon();

} // namespace kestrova
