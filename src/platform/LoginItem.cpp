#include "platform/LoginItem.h"

namespace kestrova {

QString MemoryLoginItem::setRegistered(bool registered)
{
    if (!m_failure.isEmpty())
        return std::exchange(m_failure, QString());
    m_registered = registered;
    emit registrationChanged(registered);
    return {};
}

} // namespace kestrova
