#pragma once

#include <QList>
#include <QPointer>
#include <QWindow>

namespace kestrova {

// Gives a panel (the paste menu, the tray's menu) every key the moment it is on screen, without
// making it the active window: the application in front keeps its focus, so a paste still lands
// there once the panel closes.
class PanelKeyboard
{
public:
    virtual ~PanelKeyboard() = default;

    // Takes the keyboard for window, which has just been asked to show. Closing the window ends it.
    virtual void grab(QWindow &window) = 0;

    // Where no grab is possible (a Wayland session), the panel is an ordinary window instead: it
    // takes the focus, closes when it loses it, and the window in front gets the focus back.
    virtual bool takesFocus() const { return false; }
    // Whether the window system has taken the focus it gave window since grab(), for a panel that
    // takes the focus: only then does the toolkit's word that the panel is inactive close it. The
    // toolkit may call the panel active as soon as it asks for the focus, and inactive again a
    // moment later by a late word about a window that closed just before.
    virtual bool focusTaken(const QWindow &window) const
    {
        Q_UNUSED(window);
        return true;
    }
    // Whether the window system gave window the focus since grab(), for a panel that takes the
    // focus: one it never gets can take no key and closes after a while.
    virtual bool focusGiven(const QWindow &window) const
    {
        Q_UNUSED(window);
        return true;
    }
    // The desktop's token for the next activation (a binding's launch); used once. Nothing to do
    // where the panel takes no focus.
    virtual void setActivationToken(const QByteArray &token) { Q_UNUSED(token); }
};

// Remembers the windows it was asked to grab for (tests).
class MemoryPanelKeyboard : public PanelKeyboard
{
public:
    void grab(QWindow &window) override { m_grabs.append(&window); }

    const QList<QPointer<QWindow>> &grabs() const { return m_grabs; }

private:
    QList<QPointer<QWindow>> m_grabs;
};

} // namespace kestrova
