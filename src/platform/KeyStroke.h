#pragma once

#include "platform/Shortcut.h"

#include <QString>
#include <QStringList>

namespace kestrova {

// One chord to post into the front application: a key (an X keysym) with modifiers in the
// stored shortcut encoding (Command is Super).
struct KeyStroke
{
    quint32 keysym = 0;
    int modifiers = 0;

    friend bool operator==(const KeyStroke &, const KeyStroke &) = default;
};

// X keysyms of the two letters we post.
inline constexpr quint32 keysymC = 0x63;
inline constexpr quint32 keysymV = 0x76;

// What the front application should receive: terminals take Ctrl+Shift+V and Ctrl+Shift+C, since
// Ctrl+V is a literal-next and Ctrl+C an interrupt in a shell.
inline KeyStroke pasteStroke(bool terminal)
{
    return {keysymV, Shortcut::control | (terminal ? Shortcut::shift : 0)};
}
inline KeyStroke copyStroke(bool terminal)
{
    return {keysymC, Shortcut::control | (terminal ? Shortcut::shift : 0)};
}

// Window classes of common terminal emulators, lower case.
const QStringList &builtInTerminalClasses();

// Whether a window of this WM_CLASS (instance and class names) is a terminal: either name,
// compared without case, is in the built-in list or in the user's own list.
bool isTerminalWindow(const QString &instanceName, const QString &className, const QStringList &extraClasses);

// The user's own list as stored: names separated by commas or white space.
QStringList parseWindowClasses(const QString &stored);

} // namespace kestrova
