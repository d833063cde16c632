#pragma once

#include "platform/SecretStore.h"

namespace kestrova::network {

// The Secret Service through QtKeychain, under the service name "Kestrova".
SecretStore::Outcome readKeyringSecret(const QString &key);
SecretStore::Outcome writeKeyringSecret(const QString &key, const QString &secret);
SecretStore::Outcome removeKeyringSecret(const QString &key);

} // namespace kestrova::network
