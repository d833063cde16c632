#pragma once

#include "platform/Shortcut.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrova {

// One chord to post into the front application: a key (an X keysym) with modifiers in the
// stored shortcut encoding (Command is Super).
struct KeyStroke
{
    quint32 keysym = 0;
    int modifiers = 0;

    friend bool operator==(const KeyStroke &, const KeyStroke &) = default;
};

// X keysyms of the keys we post.
inline constexpr quint32 keysymC = 0x63;
inline constexpr quint32 keysymV = 0x76;
inline constexpr quint32 keysymInsert = 0xff63;

// Ctrl+V, or Ctrl+Shift+V, which most terminals paste with (for a window's own: chordsForWindow).
inline KeyStroke pasteStroke(bool terminal)
{
    return {keysymV, Shortcut::control | (terminal ? Shortcut::shift : 0)};
}

// How the window in front takes a paste and gives up its selection.
struct FrontChords
{
    KeyStroke paste;
    // The paste chord pastes the PRIMARY selection (Shift+Insert in xterm and its kin): the text
    // goes there too before the chord.
    bool pasteFromPrimary = false;
    // Quick add's copy chord. None in a terminal: there the selection already is the PRIMARY
    // selection, read from there, and a copy chord may reach the running program as an
    // interrupt (xterm turns Ctrl+Shift+C into ^C).
    std::optional<KeyStroke> copy;
    bool terminal = false;

    friend bool operator==(const FrontChords &, const FrontChords &) = default;
};

// Window classes of common terminal emulators, lower case, with the chord that pastes in each
// by default: Shift+Insert (after the text is offered as PRIMARY) in xterm, rxvt and st,
// Ctrl+Shift+V in the others (VTE terminals, Konsole, kitty, Alacritty, foot, WezTerm, …).
struct TerminalEntry
{
    QString windowClass;
    KeyStroke paste;
};
const QList<TerminalEntry> &builtInTerminals();

// The user's own terminals as stored: entries separated by commas or white space, each a window
// class, optionally followed by "=" and the chord that pastes there ("myterm=shift+insert",
// "other=ctrl+shift+v"); without a chord, Ctrl+Shift+V. Entries whose chord can't be read are
// left out.
QList<TerminalEntry> parseTerminals(const QString &stored);

// The chords for a window of this WM_CLASS (instance and class names, compared without case):
// a terminal's when either name is in the user's list (which wins) or the built-in one, the
// ordinary Ctrl+V and Ctrl+C otherwise.
FrontChords chordsForWindow(const QString &instanceName, const QString &className,
                            const QList<TerminalEntry> &userTerminals);

} // namespace kestrova
