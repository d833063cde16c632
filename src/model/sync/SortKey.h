#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kestrova::sync {

// Fractional sort keys: base-36 digit strings read as fractions 0.d1d2…, never ending in '0',
// so that a key strictly between any two keys always exists. An empty `low` is the lower
// bound, an empty `high` the upper one.
QString sortKeyBetween(const QString &low, const QString &high);
// `count` increasing keys strictly between low and high, spread evenly.
QStringList sortKeysBetween(const QString &low, const QString &high, int count);
bool isValidSortKey(const QString &key);

// Keys for a sequence in its new order, given each member's current key (nullopt for new
// members). The longest run of members that kept their relative order keeps its keys; only
// the others get new keys, so moving one member changes one key.
std::vector<QString> rekey(const std::vector<std::optional<QString>> &currentKeys);

} // namespace kestrova::sync
