#pragma once

#include "platform/Shortcut.h"

#include <QString>
#include <QtCore/qnamespace.h>

#include <cstdint>
#include <optional>
#include <span>

namespace kestrova {

// One key as the stored shortcuts know it: the classic ANSI virtual key code (the number kept in
// "carbonKeyCode" and shared with the user's other devices), the Qt key that our windows see, the
// X keysym to grab, and the text we show for it.
struct KeyCode
{
    int virtualKeyCode;
    Qt::Key qtKey;
    bool keypad; // Qt reports keypad keys as the main keys plus Qt::KeypadModifier
    std::uint32_t keysym;
    const char *text;
};

// Every key a shortcut can use, once each.
std::span<const KeyCode> keyCodes();

std::optional<KeyCode> keyForVirtualKeyCode(int virtualKeyCode);

// The key a Qt key event names. Shifted symbols of the US layout ("!" for 1, "?" for /) and
// Backtab name their unshifted key, since a shortcut is stored by key, not by character.
std::optional<KeyCode> keyForQtKey(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The display text of one key, e.g. "V", "Return", "F5"; empty for a code we don't know.
QString keyText(int virtualKeyCode);

// The stored modifier mask for Qt's modifiers (Super, which Qt calls Meta, is Command).
int carbonModifiersFromQt(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers qtModifiersFromCarbon(int carbonModifiers);

// X modifier bits (as in xcb's mod mask) for a stored modifier mask: Shift, Control,
// Mod1 for Option (Alt) and Mod4 for Command (Super).
namespace x11mod {
inline constexpr std::uint16_t shift = 0x0001;
inline constexpr std::uint16_t control = 0x0004;
inline constexpr std::uint16_t mod1 = 0x0008;
inline constexpr std::uint16_t mod4 = 0x0040;
} // namespace x11mod
std::uint16_t x11ModifiersFromCarbon(int carbonModifiers);

// A whole shortcut as this desktop writes it: "Ctrl+Alt+Shift+Super+V". Empty when its key is
// unknown.
QString shortcutText(const Shortcut &shortcut);

} // namespace kestrova
