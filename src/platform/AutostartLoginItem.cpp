#include "platform/AutostartLoginItem.h"

#include "platform/ApplicationId.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace kestrova {

namespace {

const QString entryName = QStringLiteral("autostart/kestrova.desktop");

bool saysHidden(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        const qsizetype equals = line.indexOf('=');
        if (line.startsWith('['))
            inMainGroup = line == "[Desktop Entry]";
        else if (inMainGroup && equals > 0 && line.left(equals).trimmed() == "Hidden")
            return line.mid(equals + 1).trimmed() == "true";
    }
    return false;
}

bool systemShipsEntry()
{
    // The user's own folder comes first in this list; the rest are the system's.
    const QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    for (qsizetype i = 1; i < dirs.size(); ++i) {
        if (QFileInfo::exists(dirs.at(i) + QLatin1Char('/') + entryName))
            return true;
    }
    return false;
}

} // namespace

QString desktopExecArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool needsQuotes = argument.isEmpty()
                             || std::any_of(argument.begin(), argument.end(),
                                            [](QChar c) { return reserved.contains(c); });
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('%'))
            quoted += QStringLiteral("%%");
        else if (needsQuotes && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
                                 || c == QLatin1Char('\\')))
            quoted += QLatin1Char('\\') + c;
        else
            quoted += c;
    }
    if (needsQuotes)
        quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // Inside a string value a backslash is itself escaped once more.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return quoted;
}

QByteArray autostartEntry(const QString &executable)
{
    QString entry = QStringLiteral("[Desktop Entry]\n"
                                   "Type=Application\n"
                                   "Name=Kestrova\n"
                                   "Comment=Snippets and clipboard history\n"
                                   "Exec=%1\n"
                                   "Icon=%2\n"
                                   "Terminal=false\n"
                                   "X-GNOME-Autostart-enabled=true\n")
                        .arg(desktopExecArgument(executable), applicationId);
    return entry.toUtf8();
}

AutostartLoginItem::AutostartLoginItem(QString executable, QObject *parent)
    : LoginItem(parent)
    , m_executable(executable.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(executable))
{
}

QString AutostartLoginItem::entryPath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + entryName;
}

bool AutostartLoginItem::isRegistered() const
{
    const QString path = entryPath();
    return QFileInfo::exists(path) && !saysHidden(path);
}

QString AutostartLoginItem::setRegistered(bool registered)
{
    QString error;
    if (registered)
        error = write(autostartEntry(m_executable));
    else if (systemShipsEntry())
        error = write("[Desktop Entry]\nType=Application\nName=Kestrova\nHidden=true\n");
    else if (QFile file(entryPath()); file.exists() && !file.remove())
        error = QStringLiteral("Could not remove %1: %2").arg(entryPath(), file.errorString());
    if (error.isEmpty())
        emit registrationChanged(registered);
    return error;
}

QString AutostartLoginItem::write(const QByteArray &contents) const
{
    const QString path = entryPath();
    if (!QDir().mkpath(QFileInfo(path).path()))
        return QStringLiteral("Could not create the folder %1").arg(QFileInfo(path).path());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit())
        return QStringLiteral("Could not write %1: %2").arg(path, file.errorString());
    return {};
}

} // namespace kestrova
