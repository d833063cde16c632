#include "platform/KeyCodes.h"

#include <QStringList>

#include <array>
#include <utility>

namespace kestrova {

namespace {

// Keysyms from X11/keysymdef.h (letters are the lower-case keysyms, which is what a key
// produces without Shift and what XGrabKey needs).
constexpr std::uint32_t xkReturn = 0xff0d, xkTab = 0xff09, xkBackSpace = 0xff08, xkEscape = 0xff1b,
                        xkDelete = 0xffff, xkInsert = 0xff63, xkHome = 0xff50, xkEnd = 0xff57,
                        xkPrior = 0xff55, xkNext = 0xff56, xkLeft = 0xff51, xkUp = 0xff52,
                        xkRight = 0xff53, xkDown = 0xff54, xkF1 = 0xffbe, xkClear = 0xff0b,
                        xkKpEnter = 0xff8d, xkKpMultiply = 0xffaa, xkKpAdd = 0xffab,
                        xkKpSubtract = 0xffad, xkKpDecimal = 0xffae, xkKpDivide = 0xffaf,
                        xkKp0 = 0xffb0, xkKpEqual = 0xffbd;

constexpr Qt::Key fKey(int n) { return static_cast<Qt::Key>(Qt::Key_F1 + n - 1); }
constexpr Qt::Key digitKey(int n) { return static_cast<Qt::Key>(Qt::Key_0 + n); }

constexpr std::array table{
    // Letters and digits, in the order of their codes.
    KeyCode{0, Qt::Key_A, false, 'a', "A"}, KeyCode{1, Qt::Key_S, false, 's', "S"},
    KeyCode{2, Qt::Key_D, false, 'd', "D"}, KeyCode{3, Qt::Key_F, false, 'f', "F"},
    KeyCode{4, Qt::Key_H, false, 'h', "H"}, KeyCode{5, Qt::Key_G, false, 'g', "G"},
    KeyCode{6, Qt::Key_Z, false, 'z', "Z"}, KeyCode{7, Qt::Key_X, false, 'x', "X"},
    KeyCode{8, Qt::Key_C, false, 'c', "C"}, KeyCode{9, Qt::Key_V, false, 'v', "V"},
    KeyCode{11, Qt::Key_B, false, 'b', "B"}, KeyCode{12, Qt::Key_Q, false, 'q', "Q"},
    KeyCode{13, Qt::Key_W, false, 'w', "W"}, KeyCode{14, Qt::Key_E, false, 'e', "E"},
    KeyCode{15, Qt::Key_R, false, 'r', "R"}, KeyCode{16, Qt::Key_Y, false, 'y', "Y"},
    KeyCode{17, Qt::Key_T, false, 't', "T"}, KeyCode{18, Qt::Key_1, false, '1', "1"},
    KeyCode{19, Qt::Key_2, false, '2', "2"}, KeyCode{20, Qt::Key_3, false, '3', "3"},
    KeyCode{21, Qt::Key_4, false, '4', "4"}, KeyCode{22, Qt::Key_6, false, '6', "6"},
    KeyCode{23, Qt::Key_5, false, '5', "5"}, KeyCode{24, Qt::Key_Equal, false, '=', "="},
    KeyCode{25, Qt::Key_9, false, '9', "9"}, KeyCode{26, Qt::Key_7, false, '7', "7"},
    KeyCode{27, Qt::Key_Minus, false, '-', "-"}, KeyCode{28, Qt::Key_8, false, '8', "8"},
    KeyCode{29, Qt::Key_0, false, '0', "0"}, KeyCode{30, Qt::Key_BracketRight, false, ']', "]"},
    KeyCode{31, Qt::Key_O, false, 'o', "O"}, KeyCode{32, Qt::Key_U, false, 'u', "U"},
    KeyCode{33, Qt::Key_BracketLeft, false, '[', "["}, KeyCode{34, Qt::Key_I, false, 'i', "I"},
    KeyCode{35, Qt::Key_P, false, 'p', "P"}, KeyCode{36, Qt::Key_Return, false, xkReturn, "Return"},
    KeyCode{37, Qt::Key_L, false, 'l', "L"}, KeyCode{38, Qt::Key_J, false, 'j', "J"},
    KeyCode{39, Qt::Key_Apostrophe, false, '\'', "'"}, KeyCode{40, Qt::Key_K, false, 'k', "K"},
    KeyCode{41, Qt::Key_Semicolon, false, ';', ";"}, KeyCode{42, Qt::Key_Backslash, false, '\\', "\\"},
    KeyCode{43, Qt::Key_Comma, false, ',', ","}, KeyCode{44, Qt::Key_Slash, false, '/', "/"},
    KeyCode{45, Qt::Key_N, false, 'n', "N"}, KeyCode{46, Qt::Key_M, false, 'm', "M"},
    KeyCode{47, Qt::Key_Period, false, '.', "."}, KeyCode{48, Qt::Key_Tab, false, xkTab, "Tab"},
    KeyCode{49, Qt::Key_Space, false, ' ', "Space"}, KeyCode{50, Qt::Key_QuoteLeft, false, '`', "`"},
    KeyCode{51, Qt::Key_Backspace, false, xkBackSpace, "Backspace"},
    KeyCode{53, Qt::Key_Escape, false, xkEscape, "Escape"},
    // Keypad.
    KeyCode{65, Qt::Key_Period, true, xkKpDecimal, "Keypad ."},
    KeyCode{67, Qt::Key_Asterisk, true, xkKpMultiply, "Keypad *"},
    KeyCode{69, Qt::Key_Plus, true, xkKpAdd, "Keypad +"},
    KeyCode{71, Qt::Key_Clear, true, xkClear, "Clear"},
    KeyCode{75, Qt::Key_Slash, true, xkKpDivide, "Keypad /"},
    KeyCode{76, Qt::Key_Enter, true, xkKpEnter, "Keypad Enter"},
    KeyCode{78, Qt::Key_Minus, true, xkKpSubtract, "Keypad -"},
    KeyCode{81, Qt::Key_Equal, true, xkKpEqual, "Keypad ="},
    KeyCode{82, digitKey(0), true, xkKp0, "Keypad 0"}, KeyCode{83, digitKey(1), true, xkKp0 + 1, "Keypad 1"},
    KeyCode{84, digitKey(2), true, xkKp0 + 2, "Keypad 2"}, KeyCode{85, digitKey(3), true, xkKp0 + 3, "Keypad 3"},
    KeyCode{86, digitKey(4), true, xkKp0 + 4, "Keypad 4"}, KeyCode{87, digitKey(5), true, xkKp0 + 5, "Keypad 5"},
    KeyCode{88, digitKey(6), true, xkKp0 + 6, "Keypad 6"}, KeyCode{89, digitKey(7), true, xkKp0 + 7, "Keypad 7"},
    KeyCode{91, digitKey(8), true, xkKp0 + 8, "Keypad 8"}, KeyCode{92, digitKey(9), true, xkKp0 + 9, "Keypad 9"},
    // Function keys (their codes are scattered).
    KeyCode{122, fKey(1), false, xkF1, "F1"}, KeyCode{120, fKey(2), false, xkF1 + 1, "F2"},
    KeyCode{99, fKey(3), false, xkF1 + 2, "F3"}, KeyCode{118, fKey(4), false, xkF1 + 3, "F4"},
    KeyCode{96, fKey(5), false, xkF1 + 4, "F5"}, KeyCode{97, fKey(6), false, xkF1 + 5, "F6"},
    KeyCode{98, fKey(7), false, xkF1 + 6, "F7"}, KeyCode{100, fKey(8), false, xkF1 + 7, "F8"},
    KeyCode{101, fKey(9), false, xkF1 + 8, "F9"}, KeyCode{109, fKey(10), false, xkF1 + 9, "F10"},
    KeyCode{103, fKey(11), false, xkF1 + 10, "F11"}, KeyCode{111, fKey(12), false, xkF1 + 11, "F12"},
    KeyCode{105, fKey(13), false, xkF1 + 12, "F13"}, KeyCode{107, fKey(14), false, xkF1 + 13, "F14"},
    KeyCode{113, fKey(15), false, xkF1 + 14, "F15"}, KeyCode{106, fKey(16), false, xkF1 + 15, "F16"},
    KeyCode{64, fKey(17), false, xkF1 + 16, "F17"}, KeyCode{79, fKey(18), false, xkF1 + 17, "F18"},
    KeyCode{80, fKey(19), false, xkF1 + 18, "F19"}, KeyCode{90, fKey(20), false, xkF1 + 19, "F20"},
    // Navigation. 114 is the Help key, which sits where a PC keyboard has Insert.
    KeyCode{114, Qt::Key_Insert, false, xkInsert, "Insert"},
    KeyCode{115, Qt::Key_Home, false, xkHome, "Home"},
    KeyCode{116, Qt::Key_PageUp, false, xkPrior, "Page Up"},
    KeyCode{117, Qt::Key_Delete, false, xkDelete, "Delete"},
    KeyCode{119, Qt::Key_End, false, xkEnd, "End"},
    KeyCode{121, Qt::Key_PageDown, false, xkNext, "Page Down"},
    KeyCode{123, Qt::Key_Left, false, xkLeft, "Left"},
    KeyCode{124, Qt::Key_Right, false, xkRight, "Right"},
    KeyCode{125, Qt::Key_Down, false, xkDown, "Down"},
    KeyCode{126, Qt::Key_Up, false, xkUp, "Up"},
};

// What Shift turns a main key into on the US layout, mapped back to the key.
constexpr std::array<std::pair<Qt::Key, Qt::Key>, 22> shiftedKeys{{
    {Qt::Key_Exclam, Qt::Key_1},       {Qt::Key_At, Qt::Key_2},          {Qt::Key_NumberSign, Qt::Key_3},
    {Qt::Key_Dollar, Qt::Key_4},       {Qt::Key_Percent, Qt::Key_5},     {Qt::Key_AsciiCircum, Qt::Key_6},
    {Qt::Key_Ampersand, Qt::Key_7},    {Qt::Key_Asterisk, Qt::Key_8},    {Qt::Key_ParenLeft, Qt::Key_9},
    {Qt::Key_ParenRight, Qt::Key_0},   {Qt::Key_Underscore, Qt::Key_Minus}, {Qt::Key_Plus, Qt::Key_Equal},
    {Qt::Key_BraceLeft, Qt::Key_BracketLeft}, {Qt::Key_BraceRight, Qt::Key_BracketRight},
    {Qt::Key_Bar, Qt::Key_Backslash},  {Qt::Key_Colon, Qt::Key_Semicolon}, {Qt::Key_QuoteDbl, Qt::Key_Apostrophe},
    {Qt::Key_Less, Qt::Key_Comma},     {Qt::Key_Greater, Qt::Key_Period}, {Qt::Key_Question, Qt::Key_Slash},
    {Qt::Key_AsciiTilde, Qt::Key_QuoteLeft}, {Qt::Key_Backtab, Qt::Key_Tab},
}};

std::optional<KeyCode> find(Qt::Key key, bool keypad)
{
    for (const KeyCode &entry : table) {
        if (entry.qtKey == key && entry.keypad == keypad)
            return entry;
    }
    return std::nullopt;
}

} // namespace

std::span<const KeyCode> keyCodes()
{
    return table;
}

std::optional<KeyCode> keyForVirtualKeyCode(int virtualKeyCode)
{
    for (const KeyCode &entry : table) {
        if (entry.virtualKeyCode == virtualKeyCode)
            return entry;
    }
    return std::nullopt;
}

std::optional<KeyCode> keyForQtKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const auto key = static_cast<Qt::Key>(qtKey);
    if (modifiers & Qt::KeypadModifier) {
        if (auto entry = find(key, true))
            return entry;
    }
    if (auto entry = find(key, false))
        return entry;
    for (const auto &[shifted, base] : shiftedKeys) {
        if (shifted == key)
            return find(base, false);
    }
    return std::nullopt;
}

QString keyText(int virtualKeyCode)
{
    const auto entry = keyForVirtualKeyCode(virtualKeyCode);
    return entry ? QString::fromLatin1(entry->text) : QString();
}

int carbonModifiersFromQt(Qt::KeyboardModifiers modifiers)
{
    int mask = 0;
    if (modifiers & Qt::MetaModifier)
        mask |= Shortcut::command;
    if (modifiers & Qt::ShiftModifier)
        mask |= Shortcut::shift;
    if (modifiers & Qt::AltModifier)
        mask |= Shortcut::option;
    if (modifiers & Qt::ControlModifier)
        mask |= Shortcut::control;
    return mask;
}

Qt::KeyboardModifiers qtModifiersFromCarbon(int carbonModifiers)
{
    Qt::KeyboardModifiers modifiers;
    modifiers.setFlag(Qt::MetaModifier, carbonModifiers & Shortcut::command);
    modifiers.setFlag(Qt::ShiftModifier, carbonModifiers & Shortcut::shift);
    modifiers.setFlag(Qt::AltModifier, carbonModifiers & Shortcut::option);
    modifiers.setFlag(Qt::ControlModifier, carbonModifiers & Shortcut::control);
    return modifiers;
}

std::uint16_t x11ModifiersFromCarbon(int carbonModifiers)
{
    std::uint16_t mask = 0;
    if (carbonModifiers & Shortcut::shift)
        mask |= x11mod::shift;
    if (carbonModifiers & Shortcut::control)
        mask |= x11mod::control;
    if (carbonModifiers & Shortcut::option)
        mask |= x11mod::mod1;
    if (carbonModifiers & Shortcut::command)
        mask |= x11mod::mod4;
    return mask;
}

QString shortcutText(const Shortcut &shortcut)
{
    const QString key = keyText(shortcut.carbonKeyCode);
    if (key.isEmpty())
        return {};
    QStringList parts;
    if (shortcut.carbonModifiers & Shortcut::control)
        parts << QStringLiteral("Ctrl");
    if (shortcut.carbonModifiers & Shortcut::option)
        parts << QStringLiteral("Alt");
    if (shortcut.carbonModifiers & Shortcut::shift)
        parts << QStringLiteral("Shift");
    if (shortcut.carbonModifiers & Shortcut::command)
        parts << QStringLiteral("Super");
    parts << key;
    return parts.join(QLatin1Char('+'));
}

} // namespace kestrova
