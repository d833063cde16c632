#include "platform/KeyStroke.h"

#include <QRegularExpression>

namespace kestrova {

const QStringList &builtInTerminalClasses()
{
    static const QStringList classes{
        QStringLiteral("alacritty"),        QStringLiteral("com.mitchellh.ghostty"),
        QStringLiteral("cool-retro-term"),  QStringLiteral("deepin-terminal"),
        QStringLiteral("eterm"),            QStringLiteral("foot"),
        QStringLiteral("ghostty"),          QStringLiteral("gnome-terminal"),
        QStringLiteral("gnome-terminal-server"), QStringLiteral("guake"),
        QStringLiteral("io.elementary.terminal"), QStringLiteral("kgx"),
        QStringLiteral("kitty"),            QStringLiteral("konsole"),
        QStringLiteral("lxterminal"),       QStringLiteral("mate-terminal"),
        QStringLiteral("org.gnome.console"), QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("qterminal"),        QStringLiteral("roxterm"),
        QStringLiteral("rxvt"),             QStringLiteral("sakura"),
        QStringLiteral("st"),               QStringLiteral("st-256color"),
        QStringLiteral("terminator"),       QStringLiteral("terminology"),
        QStringLiteral("tilda"),            QStringLiteral("tilix"),
        QStringLiteral("urxvt"),            QStringLiteral("uxterm"),
        QStringLiteral("wezterm"),          QStringLiteral("x-terminal-emulator"),
        QStringLiteral("xfce4-terminal"),   QStringLiteral("xterm"),
        QStringLiteral("yakuake"),
    };
    return classes;
}

bool isTerminalWindow(const QString &instanceName, const QString &className, const QStringList &extraClasses)
{
    for (const QString &name : {instanceName, className}) {
        if (name.isEmpty())
            continue;
        if (builtInTerminalClasses().contains(name, Qt::CaseInsensitive)
            || extraClasses.contains(name, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QStringList parseWindowClasses(const QString &stored)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    return stored.split(separators, Qt::SkipEmptyParts);
}

} // namespace kestrova
