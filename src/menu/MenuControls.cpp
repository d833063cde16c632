#include "menu/MenuControls.h"

namespace kestrova {

const std::array<QString, 6> &MenuControls::keys()
{
    static const std::array<QString, 6> all{give, up, down, left, right, select};
    return all;
}

MenuControls::MenuControls(QObject *parent)
    : QObject(parent)
{
}

int MenuControls::indexOf(const QString &key)
{
    const auto &all = keys();
    for (int i = 0; i < int(all.size()); ++i) {
        if (all[size_t(i)] == key)
            return i;
    }
    return -1;
}

bool MenuControls::value(const QString &key) const
{
    const int i = indexOf(key);
    return i >= 0 && m_flags[size_t(i)];
}

bool MenuControls::set(const QString &key, bool on)
{
    const int i = indexOf(key);
    if (i < 0)
        return false;
    if (m_flags[size_t(i)] == on)
        return true;
    m_flags[size_t(i)] = on;
    emit changed();
    return true;
}

} // namespace kestrova
