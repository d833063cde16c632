#pragma once

// The network module's WebDAV transport, opened as the program opens it. Header-only: tests
// that use it link the model and the platform.
#include "model/sync/WebDavTransport.h"
#include "platform/NetworkModule.h"

#include <QtGlobal>

namespace kestrova::test {

inline sync::SyncResult<const sync::WebDavConnector *> webDavConnector()
{
    QString problem;
    if (const auto *connector = networkModuleObject<sync::WebDavConnector>(sync::webDavConnectorEntry, problem))
        return connector;
    return sync::SyncError{problem};
}

inline std::unique_ptr<sync::WebDavTransport> openWebDav(const QUrl &root, const QString &user,
                                                         const QString &password, int timeoutMs = 30'000)
{
    const auto connector = webDavConnector();
    if (!connector)
        qFatal("%s", qPrintable(connector.error().message));
    return connector.value()->connect(root, user, password, timeoutMs);
}

} // namespace kestrova::test
