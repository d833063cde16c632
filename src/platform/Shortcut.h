#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kestrova {

// A global shortcut in its stored form: a virtual key code and a modifier mask in the classic
// event-manager encoding. These numbers are shared with the user's other devices, so they stay
// exactly as stored whatever the desktop's own key codes are.
struct Shortcut
{
    int carbonKeyCode = 0;
    int carbonModifiers = 0;

    // Modifier bits. "command" is the Super key on this platform.
    static constexpr int command = 0x100;
    static constexpr int shift = 0x200;
    static constexpr int option = 0x800;
    static constexpr int control = 0x1000;

    friend bool operator==(const Shortcut &, const Shortcut &) = default;
};

// Key codes of the two default shortcuts.
inline constexpr int keyCodeC = 8;
inline constexpr int keyCodeV = 9;

// The two named shortcuts and their defaults.
namespace shortcuts {
inline const QString contextHotKey = QStringLiteral("contextHotKey");
inline const QString addHotKey = QStringLiteral("addHotKey");
inline constexpr Shortcut contextHotKeyDefault{keyCodeV, Shortcut::shift | Shortcut::command};
inline constexpr Shortcut addHotKeyDefault{keyCodeC, Shortcut::shift | Shortcut::command};
} // namespace shortcuts

// JSON text {"carbonKeyCode":…,"carbonModifiers":…}, UTF-8.
QByteArray encodeShortcut(const Shortcut &shortcut);
// The shortcut in a stored JSON text, or none when the text is not one.
std::optional<Shortcut> decodeShortcut(const QByteArray &json);

} // namespace kestrova
