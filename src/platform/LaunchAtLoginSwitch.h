#pragma once

#include "platform/SwitchButton.h"

namespace kestrova {

class LoginItem;

// The ready-made "Launch at login" switch: shows whether the program is registered to start at
// login and registers or unregisters it when flipped. A failure puts the switch back and shows
// the reason as its tool tip.
class LaunchAtLoginSwitch : public SwitchButton
{
    Q_OBJECT
public:
    explicit LaunchAtLoginSwitch(LoginItem &loginItem, QWidget *parent = nullptr);

private:
    LoginItem &m_loginItem;
};

} // namespace kestrova
