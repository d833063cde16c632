#pragma once

#include "menu/MenuView.h"
#include "platform/ActiveWindow.h"
#include "platform/KeyStroke.h"
#include "platform/KeySynthesizer.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

namespace kestrova {

class Compositor;
class FloatingPanel;
class Pasteboard;
class PointerPlacement;
class PrimarySelection;

// The handlers of the two global shortcuts and the paste that follows a pick in the panel.
//
// Opening: remembers the window in front, places the panel next to the pointer on the screen
// under it (in the middle of the screen where the session doesn't tell the pointer), builds a fresh menu and shows the panel, which takes the keyboard without taking
// the active state. When the panel loses the keyboard, its content goes, and a pending paste
// is posted once into the remembered window (its paste chord chosen by its WM_CLASS; where that
// chord pastes PRIMARY, the text is offered there too).
// Copy and add: posts the front window's copy chord, then opens the Add Snippet window; in a
// terminal it posts nothing (a copy chord may interrupt the running program) and puts the
// terminal's selection, PRIMARY, on the clipboard instead.
class PasteMenuHost : public QObject
{
    Q_OBJECT
public:
    struct Parts
    {
        FloatingPanel &panel;
        KeySynthesizer &synthesizer;
        ActiveWindow &activeWindow;
        const Compositor &compositor; // the menu's background follows it
        Pasteboard &pasteboard;
        PrimarySelection &primarySelection; // a terminal's selection, for quick add and xterm's paste
        // A fresh environment for each menu (lists, counts, commands).
        std::function<MenuEnvironment()> environment;
        // Opens the Add Snippet window in its copy variant.
        std::function<void()> openAddSnippetCopy;
        // Terminals the user added to the built-in list.
        std::function<QList<TerminalEntry>()> userTerminals;
        // Keysyms of the shortcut keys a posted chord must wait for (the user's own shortcut keys).
        std::function<QList<quint32>()> shortcutKeys;
        // Where the pointer is; null: the toolkit's pointer.
        PointerPlacement *pointerPlacement = nullptr;
    };

    explicit PasteMenuHost(Parts parts, QObject *parent = nullptr);

    // Key down of "contextHotKey" (also "kestrova menu").
    void openPasteMenu();
    // Key up of "addHotKey" (also "kestrova add").
    void copyAndAdd();
    // Builds, lays out and paints the menu and its two lists once, off screen, so that the first
    // opening finds fonts, style and icons loaded, as every later opening does.
    void warmUp();

    // How long after the copy the Add Snippet window opens (0.5 s).
    static constexpr int addDelayMs = 500;

    MenuView *menu() const;

    // Posts the pending paste, if there is one, into front (given the keyboard back first) and
    // clears the flag. The panel does it when it loses the keyboard; other menu hosts call it.
    void performPendingPaste(const FrontWindow &front);

signals:
    // The menu is on screen (benchmarks, tests).
    void menuShown();
    // A pick is on the clipboard but could not be pasted: the user pastes it by hand.
    void pasteNotPosted();

private:
    void panelResignedKey();
    FrontChords chordsFor(const FrontWindow &window) const;

    Parts m_parts;
    FrontWindow m_front;
    QMetaObject::Connection m_resignObserver;
    std::optional<KeyStroke> m_copyAwaited;
    QTimer m_addTimer;
};

} // namespace kestrova
