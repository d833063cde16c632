#pragma once

#include <QString>

#include <optional>

namespace kestrova {

// Secrets (the WebDAV password) in the desktop's Secret Service, through the network module; never in a
// settings file. Each call waits for the service's answer.
class SecretStore
{
public:
    struct Outcome
    {
        bool ok = false;
        std::optional<QString> secret; // read: the secret, or nothing stored under the key
        QString error;                 // why the service refused or could not be reached
    };

    static Outcome read(const QString &key);
    static Outcome write(const QString &key, const QString &secret);
    static Outcome remove(const QString &key);
};

} // namespace kestrova
