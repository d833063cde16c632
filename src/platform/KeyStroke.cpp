#include "platform/KeyStroke.h"

#include <QRegularExpression>

namespace kestrova {

namespace {

constexpr KeyStroke controlShiftV{keysymV, Shortcut::control | Shortcut::shift};
constexpr KeyStroke shiftInsert{keysymInsert, Shortcut::shift};

// "ctrl+shift+v", "shift+insert": modifiers, then one letter or Insert.
std::optional<KeyStroke> parseChord(const QString &text)
{
    const QStringList parts = text.toLower().split(u'+', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    KeyStroke stroke;
    for (const QString &modifier : parts.first(parts.size() - 1)) {
        if (modifier == u"ctrl" || modifier == u"control")
            stroke.modifiers |= Shortcut::control;
        else if (modifier == u"shift")
            stroke.modifiers |= Shortcut::shift;
        else if (modifier == u"alt")
            stroke.modifiers |= Shortcut::option;
        else
            return std::nullopt;
    }
    const QString &key = parts.last();
    if (key == u"insert")
        stroke.keysym = keysymInsert;
    else if (key.size() == 1 && key.front() >= u'a' && key.front() <= u'z')
        stroke.keysym = key.front().unicode();
    else
        return std::nullopt;
    return stroke;
}

std::optional<KeyStroke> terminalPaste(const QString &name, const QList<TerminalEntry> &terminals)
{
    for (const TerminalEntry &entry : terminals) {
        if (entry.windowClass.compare(name, Qt::CaseInsensitive) == 0)
            return entry.paste;
    }
    return std::nullopt;
}

} // namespace

const QList<TerminalEntry> &builtInTerminals()
{
    static const QList<TerminalEntry> terminals = [] {
        QList<TerminalEntry> all;
        // Their Ctrl+Shift+V types ^V or nothing; Shift+Insert pastes PRIMARY.
        for (const char *name : {"xterm", "uxterm", "rxvt", "urxvt", "eterm", "st", "st-256color"})
            all.append({QString::fromLatin1(name), shiftInsert});
        for (const char *name :
             {"alacritty", "com.mitchellh.ghostty", "cool-retro-term", "deepin-terminal", "foot", "ghostty",
              "gnome-terminal", "gnome-terminal-server", "guake", "io.elementary.terminal", "kgx", "kitty", "konsole",
              "lxterminal", "mate-terminal", "org.gnome.console", "org.wezfurlong.wezterm", "qterminal", "roxterm",
              "sakura", "terminator", "terminology", "tilda", "tilix", "wezterm", "x-terminal-emulator",
              "xfce4-terminal", "yakuake"})
            all.append({QString::fromLatin1(name), controlShiftV});
        return all;
    }();
    return terminals;
}

QList<TerminalEntry> parseTerminals(const QString &stored)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    QList<TerminalEntry> terminals;
    for (const QString &entry : stored.split(separators, Qt::SkipEmptyParts)) {
        const qsizetype equals = entry.indexOf(u'=');
        if (equals < 0) {
            terminals.append({entry, controlShiftV});
            continue;
        }
        const QString name = entry.left(equals);
        const std::optional<KeyStroke> chord = parseChord(entry.mid(equals + 1));
        if (!name.isEmpty() && chord)
            terminals.append({name, *chord});
    }
    return terminals;
}

FrontChords chordsForWindow(const QString &instanceName, const QString &className,
                            const QList<TerminalEntry> &userTerminals)
{
    for (const QList<TerminalEntry> *terminals : {&userTerminals, &builtInTerminals()}) {
        for (const QString &name : {instanceName, className}) {
            if (name.isEmpty())
                continue;
            if (const std::optional<KeyStroke> paste = terminalPaste(name, *terminals))
                return {*paste, paste->keysym == keysymInsert, std::nullopt, true};
        }
    }
    return {{keysymV, Shortcut::control}, false, KeyStroke{keysymC, Shortcut::control}, false};
}

} // namespace kestrova
