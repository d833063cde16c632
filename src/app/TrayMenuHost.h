#pragma once

#include "app/FloatingPanel.h"
#include "menu/MenuView.h"

#include <QObject>
#include <QRect>

#include <functional>

namespace kestrova {

class Compositor;

// Where the tray's menu window goes for a tray icon at icon on a screen whose usable area is
// available: under the icon, its left edge at the icon's, or above the icon when the tray is at
// the bottom; always inside the usable area.
QPoint trayMenuTopLeft(const QRect &icon, const QRect &available, QSize menu);

// The tray item's menu window: the paste menu with the tray's rows (contextMenu false), an inner
// margin of 1 on the translucent background, opened under the icon by a click. Like the paste
// panel it takes the keyboard without taking the active state from the application in front,
// and closes when it loses it. A new menu is built at every opening.
class TrayMenuHost : public QObject
{
    Q_OBJECT
public:
    struct Parts
    {
        // A fresh environment for each menu: lists, counts, commands; dismiss is set here.
        std::function<MenuEnvironment()> environment;
        // Called each time the menu comes on screen: the program's observer that performs a
        // pending paste when one of its windows stops being key.
        std::function<void()> cameOnScreen;
    };

    // keyboard and compositor serve the menu's window (see FloatingPanel).
    TrayMenuHost(Parts parts, PanelKeyboard &keyboard, const Compositor &compositor, QObject *parent = nullptr);

    // Opens the menu under the tray icon at iconGeometry (empty: at the pointer).
    void open(const QRect &iconGeometry);
    void close();

    FloatingPanel &window() { return m_window; }
    MenuView *menu() const;

signals:
    void menuShown();

private:
    void placePage();

    Parts m_parts;
    const Compositor &m_compositor;
    bool m_presented = false;
    bool m_pagePlaced = false;
    QRect m_icon;
    QRect m_available;
    FloatingPanel m_window;
};

} // namespace kestrova
