#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace kestrova::portal {

inline constexpr char service[] = "org.freedesktop.portal.Desktop";
inline constexpr char path[] = "/org/freedesktop/portal/desktop";

// How the desktop answered a request.
enum class Response : uint {
    Granted = 0,
    Cancelled = 1, // the user said no
    Failed = 2,    // the portal failed, or went away before answering
};

using Answer = std::function<void(Response response, const QVariantMap &results)>;

// Calls a request method of a portal interface: args end with the options, to which a
// handle_token is added; answer runs once, with the Response signal of the request object (or
// Failed when the call itself fails). The answer is listened for before the call goes out, so
// it can't be missed. context bounds the answer's life.
void request(QDBusConnection bus, const QString &interface, const QString &method, QVariantList args,
             QObject *context, Answer answer);

// Whether the desktop's portal offers interface (reads its version), without waiting long.
bool offers(QDBusConnection bus, const QString &interface);

} // namespace kestrova::portal
