#include "model/sync/SortKey.h"

#include <algorithm>

namespace kestrova::sync {

namespace {

constexpr int base = 36;

int digitOf(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    return c.unicode() - 'a' + 10;
}

QChar charOf(int digit)
{
    return QLatin1Char(static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10));
}

// Indices of a longest strictly increasing subsequence of `values` (missing values excluded).
std::vector<bool> longestIncreasing(const std::vector<std::optional<QString>> &values)
{
    std::vector<size_t> tails; // index into values of the smallest tail of each length
    std::vector<long> previous(values.size(), -1);
    for (size_t i = 0; i < values.size(); ++i) {
        if (!values[i])
            continue;
        const auto at = std::lower_bound(tails.begin(), tails.end(), *values[i],
                                         [&](size_t t, const QString &v) { return *values[t] < v; });
        if (at != tails.begin())
            previous[i] = static_cast<long>(*(at - 1));
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<bool> kept(values.size(), false);
    for (long i = tails.empty() ? -1 : static_cast<long>(tails.back()); i >= 0; i = previous[static_cast<size_t>(i)])
        kept[static_cast<size_t>(i)] = true;
    return kept;
}

} // namespace

bool isValidSortKey(const QString &key)
{
    if (key.isEmpty() || key.size() > 512 || key.endsWith(QLatin1Char('0')))
        return false;
    return std::all_of(key.begin(), key.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
    });
}

QString sortKeyBetween(const QString &low, const QString &high)
{
    QString result;
    // A high bound at or below low can only come from bad input; treat it as no bound.
    bool bounded = !high.isEmpty() && low < high;
    for (qsizetype i = 0;; ++i) {
        const int a = i < low.size() ? digitOf(low[i]) : 0;
        const int b = bounded ? (i < high.size() ? digitOf(high[i]) : 0) : base;
        if (a == b) {
            result += charOf(a);
            continue;
        }
        if (b - a > 1) {
            result += charOf((a + b) / 2);
            return result;
        }
        // Adjacent digits: keep a's digit and look for room above the rest of low.
        result += charOf(a);
        bounded = false;
    }
}

QStringList sortKeysBetween(const QString &low, const QString &high, int count)
{
    if (count <= 0)
        return {};
    const QString middle = sortKeyBetween(low, high);
    const int before = count / 2;
    QStringList keys = sortKeysBetween(low, middle, before);
    keys.append(middle);
    keys.append(sortKeysBetween(middle, high, count - before - 1));
    return keys;
}

std::vector<QString> rekey(const std::vector<std::optional<QString>> &currentKeys)
{
    std::vector<bool> kept = longestIncreasing(currentKeys);
    std::vector<QString> keys(currentKeys.size());
    QString low;
    size_t runStart = 0;
    for (size_t i = 0; i <= currentKeys.size(); ++i) {
        if (i < currentKeys.size() && !kept[i])
            continue;
        const QString high = i < currentKeys.size() ? *currentKeys[i] : QString();
        const QStringList fresh = sortKeysBetween(low, high, static_cast<int>(i - runStart));
        for (size_t j = runStart; j < i; ++j)
            keys[j] = fresh[static_cast<qsizetype>(j - runStart)];
        if (i == currentKeys.size())
            break;
        keys[i] = high;
        low = high;
        runStart = i + 1;
    }
    return keys;
}

} // namespace kestrova::sync
