#pragma once

#include "platform/LoginItem.h"

namespace kestrova {

// The XDG autostart entry ~/.config/autostart/kestrova.desktop (under $XDG_CONFIG_HOME).
// Registered means the file exists and does not say Hidden=true. Unregistering removes our
// file, or, when the system also ships an entry of that name, writes one with Hidden=true,
// which is how a user entry switches a system one off.
class AutostartLoginItem : public LoginItem
{
    Q_OBJECT
public:
    // executable: the program to start; the running binary when empty.
    explicit AutostartLoginItem(QString executable = {}, QObject *parent = nullptr);

    bool isRegistered() const override;
    QString setRegistered(bool registered) override;

    QString entryPath() const;

private:
    QString write(const QByteArray &contents) const;

    QString m_executable;
};

// The desktop entry that starts executable; its Exec value is quoted as desktop entries require.
QByteArray autostartEntry(const QString &executable);

// One argument quoted for a desktop entry's Exec key, including the string-value escaping.
QString desktopExecArgument(const QString &argument);

} // namespace kestrova
