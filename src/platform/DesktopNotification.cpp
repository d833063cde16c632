#include "platform/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

namespace kestrova {

void showDesktopNotification(const QString &summary, const QString &body)
{
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    notify << QStringLiteral("Kestrova") << quint32(0) << QStringLiteral("io.kestrova.Kestrova") << summary << body
           << QStringList{} << QVariantMap{} << qint32(-1);
    QDBusConnection::sessionBus().asyncCall(notify);
}

} // namespace kestrova
