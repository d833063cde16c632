#include "platform/LaunchAtLoginSwitch.h"

#include "platform/LoginItem.h"

#include <QSignalBlocker>

namespace kestrova {

LaunchAtLoginSwitch::LaunchAtLoginSwitch(LoginItem &loginItem, QWidget *parent)
    : SwitchButton(QStringLiteral("Launch at login"), parent)
    , m_loginItem(loginItem)
{
    setChecked(m_loginItem.isRegistered());
    connect(this, &SwitchButton::toggled, this, [this](bool on) {
        const QString error = m_loginItem.setRegistered(on);
        setToolTip(error);
        if (!error.isEmpty()) {
            const QSignalBlocker blocker(this);
            setChecked(m_loginItem.isRegistered());
        }
    });
    connect(&m_loginItem, &LoginItem::registrationChanged, this, [this](bool registered) {
        const QSignalBlocker blocker(this);
        setChecked(registered);
    });
}

} // namespace kestrova
