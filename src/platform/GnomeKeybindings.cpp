#include "platform/GnomeKeybindings.h"

#include "platform/DesktopSession.h"

#include <QProcess>

namespace kestrova {

namespace {

constexpr int gsettingsBoundMs = 3000;

// Runs gsettings with the arguments (no shell between); its output, or none when it failed.
std::optional<QString> gsettings(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("gsettings"), arguments);
    if (!process.waitForFinished(gsettingsBoundMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

struct Binding
{
    const char *slug;
    const char *title;
    const char *verb;
};

Binding bindingOf(const QString &name)
{
    if (name == shortcuts::addHotKey)
        return {"kestrova-add", "Kestrova quick add", "add"};
    return {"kestrova-menu", "Kestrova paste menu", "menu"};
}

} // namespace

QString gvariantString(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

std::optional<QStringList> parseGVariantStrings(const QString &text)
{
    QString rest = text.trimmed();
    if (rest.startsWith(QLatin1String("@as")))
        rest = rest.mid(3).trimmed();
    if (!rest.startsWith(QLatin1Char('[')) || !rest.endsWith(QLatin1Char(']')))
        return std::nullopt;
    QStringList strings;
    qsizetype i = 1;
    const qsizetype end = rest.size() - 1;
    while (i < end) {
        const QChar c = rest.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char(',')) {
            ++i;
            continue;
        }
        if (c != QLatin1Char('\'') && c != QLatin1Char('"'))
            return std::nullopt;
        QString value;
        for (++i; i < end && rest.at(i) != c; ++i) {
            if (rest.at(i) == QLatin1Char('\\') && i + 1 < end)
                ++i;
            value += rest.at(i);
        }
        if (i >= end)
            return std::nullopt;
        ++i;
        strings.append(value);
    }
    return strings;
}

GnomeKeybindings::GnomeKeybindings(ShortcutStore &store, QString command, QObject *parent)
    : GlobalShortcuts(store, parent)
    , m_command(std::move(command))
{
}

QString GnomeKeybindings::bindingPath(const QString &name)
{
    return QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/%1/")
        .arg(QLatin1String(bindingOf(name).slug));
}

std::optional<QStringList> GnomeKeybindings::bindingList() const
{
    const auto text = gsettings({QStringLiteral("get"), QLatin1String(listSchema), QStringLiteral("custom-keybindings")});
    return text ? parseGVariantStrings(*text) : std::nullopt;
}

bool GnomeKeybindings::setBindingList(const QStringList &paths) const
{
    QStringList quoted;
    for (const QString &path : paths)
        quoted.append(gvariantString(path));
    const QString list = QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
    return gsettings({QStringLiteral("set"), QLatin1String(listSchema), QStringLiteral("custom-keybindings"), list})
        .has_value();
}

bool GnomeKeybindings::setBindingKey(const QString &path, const QString &key, const QString &value) const
{
    return gsettings({QStringLiteral("set"), QLatin1String(bindingSchema) + QLatin1Char(':') + path, key,
                      gvariantString(value)})
        .has_value();
}

std::optional<ShortcutProblem> GnomeKeybindings::grab(const QString &name, const Shortcut &shortcut)
{
    const QString accelerator = gnomeAccelerator(shortcut);
    if (accelerator.isEmpty())
        return ShortcutProblem::UnknownKey;
    std::optional<QStringList> paths = bindingList();
    if (!paths)
        return ShortcutProblem::NoDesktop;
    const Binding binding = bindingOf(name);
    const QString path = bindingPath(name);
    const QString command = m_command + QLatin1Char(' ') + QLatin1String(binding.verb);
    if (!setBindingKey(path, QStringLiteral("name"), QLatin1String(binding.title))
        || !setBindingKey(path, QStringLiteral("command"), command)
        || !setBindingKey(path, QStringLiteral("binding"), accelerator))
        return ShortcutProblem::NoDesktop;
    if (!paths->contains(path)) {
        paths->append(path);
        if (!setBindingList(*paths))
            return ShortcutProblem::NoDesktop;
    }
    return std::nullopt;
}

void GnomeKeybindings::ungrab(const QString &name, const Shortcut &)
{
    const QString path = bindingPath(name);
    std::optional<QStringList> paths = bindingList();
    if (paths && paths->removeAll(path) > 0)
        setBindingList(*paths);
    setBindingKey(path, QStringLiteral("binding"), QString());
}

} // namespace kestrova
