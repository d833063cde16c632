#include "model/sync/SyncLayout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace kestrova::sync {

namespace layout {

QString devicesDir(const QString &container)
{
    return container + QStringLiteral("/devices");
}

QString deviceDir(const QString &container, const QString &device)
{
    return devicesDir(container) + QLatin1Char('/') + device;
}

QString segmentName(std::int64_t firstSeq)
{
    return QStringLiteral("seg-%1.jsonl").arg(firstSeq);
}

QString snapshotName(const Hlc &hlc)
{
    return QStringLiteral("snap-%1.jsonl.gz").arg(hlc.toText());
}

bool isDeviceId(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return pattern.match(name).hasMatch();
}

std::optional<std::int64_t> segmentFirstSeq(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^seg-([1-9][0-9]{0,15})\\.jsonl$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}

std::optional<Hlc> snapshotClock(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^snap-([0-9]{16}-[0-9]{5})\\.jsonl\\.gz$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    return Hlc::fromText(match.captured(1));
}

bool isTemporaryName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\.[^/]+\\.[0-9a-f]{16}\\.part$"));
    return pattern.match(name).hasMatch();
}

} // namespace layout

namespace {

const QString clocksAheadKey = QStringLiteral("clocksAhead");
// No clock is a century off; a larger figure is not a reading.
constexpr double maxReportedMs = 100.0 * 365 * 24 * 3600 * 1000;

std::vector<ClockReport> decodeClockReports(const QJsonValue &value, const QString &reporter)
{
    std::vector<ClockReport> reports;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &entry : array) {
        if (reports.size() >= layout::maxClockReports)
            break;
        const QJsonObject object = entry.toObject();
        const QString device = object.value(QStringLiteral("device")).toString();
        const double ms = object.value(QStringLiteral("ms")).toDouble(-1);
        const auto stamp = Hlc::fromText(object.value(QStringLiteral("stamp")).toString());
        const bool known = std::any_of(reports.cbegin(), reports.cend(), [&](const ClockReport &r) { return r.device == device; });
        if (!layout::isDeviceId(device) || device == reporter || known || !(ms > 0 && ms <= maxReportedMs) || !stamp)
            continue;
        reports.push_back({device, static_cast<std::int64_t>(ms), *stamp});
    }
    return reports;
}

} // namespace

QByteArray encodeDeviceInfo(const DeviceInfo &info)
{
    QJsonObject object{{QStringLiteral("format"), info.format},
                       {QStringLiteral("device"), info.device},
                       {QStringLiteral("nonce"), info.nonce}};
    if (!info.clocksAhead.empty()) {
        QJsonArray reports;
        for (const ClockReport &report : info.clocksAhead)
            reports.append(QJsonObject{{QStringLiteral("device"), report.device},
                                       {QStringLiteral("ms"), double(report.aheadMs)},
                                       {QStringLiteral("stamp"), report.stamp.toText()}});
        object.insert(clocksAheadKey, reports);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<DeviceInfo> decodeDeviceInfo(const QByteArray &data)
{
    if (data.size() > layout::maxDeviceFileBytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(data);
    const QJsonObject object = document.object();
    const QJsonValue format = object.value(QStringLiteral("format"));
    DeviceInfo info{format.toInt(0), object.value(QStringLiteral("device")).toString(),
                    object.value(QStringLiteral("nonce")).toString(), {}};
    if (!document.isObject() || !format.isDouble() || info.format < 1 || !layout::isDeviceId(info.device))
        return std::nullopt;
    info.clocksAhead = decodeClockReports(object.value(clocksAheadKey), info.device);
    return info;
}

LocalIdentity newIdentity(const QString &machine)
{
    return {QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
            QUuid::createUuid().toString(QUuid::WithoutBraces), machine, 1};
}

bool needsNewIdentity(const LocalIdentity &local, const QString &machine, const std::optional<DeviceInfo> &remote,
                      std::int64_t remoteHighestSeq)
{
    if (local.machine != machine)
        return true;
    if (remote && remote->device == local.device && remote->nonce != local.nonce)
        return true;
    return remoteHighestSeq >= local.nextSeq;
}

bool sealsBefore(const ActiveSegment &active, qsizetype lineBytes, qsizetype limit)
{
    return active.size > 0 && active.size + lineBytes > limit;
}

CompactionPlan planCompaction(const std::vector<std::int64_t> &sealed, std::int64_t active,
                              const std::vector<OwnSnapshot> &snapshots)
{
    CompactionPlan plan;
    const size_t dropped = snapshots.size() > layout::keptSnapshots ? snapshots.size() - layout::keptSnapshots : 0;
    for (size_t i = 0; i < dropped; ++i)
        plan.deleteSnapshots.push_back(snapshots[i].name);
    if (snapshots.size() < layout::keptSnapshots)
        return plan;
    const std::int64_t covered = snapshots[dropped].seq; // the older of the two kept
    for (size_t i = 0; i < sealed.size(); ++i) {
        const std::int64_t next = i + 1 < sealed.size() ? sealed[i + 1] : active;
        if (next - 1 <= covered)
            plan.deleteSegments.push_back(sealed[i]);
    }
    return plan;
}

} // namespace kestrova::sync
