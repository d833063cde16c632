#include "model/sync/ContainerMirror.h"

#include "model/sync/Snapshot.h"

#include "model/HybridLogicalClock.h"
#include "model/TextLimit.h"

#include <QDateTime>

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

namespace kestrova::sync {

namespace {

// Lines stay well below the segment size so that one save never fills a segment alone.
constexpr qsizetype maxLineOps = 64 * 1024;
// A text alone on its line, each byte escaped to at most six ("\u0001"), with its neighbours.
static_assert(6 * maxTextBytes + maxLineOps < maxLineBytes);

QString joined(const QString &dir, const QString &name)
{
    return dir + QLatin1Char('/') + name;
}

qsizetype opSize(const SyncOp &op)
{
    return op.id.size() + op.field.size() + (op.value.isString() ? op.value.toString().size() : 8) + 8;
}

std::vector<std::vector<SyncOp>> chunked(std::vector<SyncOp> ops)
{
    std::vector<std::vector<SyncOp>> chunks(1);
    qsizetype size = 0;
    for (SyncOp &op : ops) {
        const qsizetype bytes = opSize(op);
        if (!chunks.back().empty() && size + bytes > maxLineOps) {
            chunks.emplace_back();
            size = 0;
        }
        size += bytes;
        chunks.back().push_back(std::move(op));
    }
    return chunks;
}

// The clock of the save that made a change; `now` where the change history doesn't tell (a
// record older than the history kept, a value the store normalised).
Hlc saveClockOf(Entity entity, const SyncOp &op, const SaveClocks &clocks, const Hlc &now)
{
    Hlc clock;
    if (op.field == deletedField)
        clock = clocks.recordClock(op.id);
    else if (op.field == placeField(entity))
        clock = entity == Entity::Clip ? clocks.recordClock(op.id)
                                       : std::max(clocks.fieldClock(op.id, op.field), clocks.renumbered);
    else
        clock = clocks.fieldClock(op.id, op.field);
    return clock.isNull() || isFarAhead(clock, now) ? now : clock;
}

// The save clocks of what waits to go out, each made `now`: those saves go out stamped now. That
// is every save since the last that went out, those made after the clock went back and before
// the others' changes showed it included. A field saved meanwhile keeps a clock: set and set
// back to what went out before, it is still the user's later choice.
SaveClocks stampedNow(SaveClocks clocks, const Hlc &now)
{
    for (auto &fields : clocks.byRecord) {
        fields.remove(QString());
        for (auto it = fields.begin(); it != fields.end(); ++it)
            it.value() = now;
    }
    clocks.renumbered = {};
    return clocks;
}

Hlc justAfter(const Hlc &clock)
{
    return clock.counter < 0xffff ? Hlc{clock.wallMs, clock.counter + 1} : Hlc{clock.wallMs + 1, 0};
}

// The changes grouped by the save that made them, oldest first: one line per save, stamped
// with its clock, which every device then merges unchanged. A save comes after whatever this
// device wrote before it, also when its clock was set back since (it had run fast).
std::map<Hlc, std::vector<SyncOp>> bySave(Entity entity, std::vector<SyncOp> ops, const SaveClocks &clocks, const Hlc &now,
                                          const ReplicaState &shadow, const QString &device)
{
    std::map<Hlc, std::vector<SyncOp>> saves;
    for (SyncOp &op : ops) {
        Hlc clock = saveClockOf(entity, op, clocks, now);
        if (const RecordFields *fields = shadow.record(op.id)) {
            const auto known = fields->find(op.field);
            if (known != fields->end() && known->second.stamp.device == device && known->second.stamp.hlc >= clock)
                clock = justAfter(known->second.stamp.hlc);
        }
        saves[clock].push_back(std::move(op));
    }
    return saves;
}

// Start of the line that ends just before `end` (which follows its newline).
Hlc newestStamp(const ReplicaState &state)
{
    Hlc newest;
    for (const RecordFields &fields : state.records()) {
        for (const auto &[field, reg] : fields)
            newest = std::max(newest, reg.stamp.hlc);
    }
    return newest;
}

} // namespace

ContainerMirror::ContainerMirror(Entity entity, LocalReplica &local, SyncStateStore &stateStore,
                                 SyncTransport &transport, QString machine)
    : m_entity(entity)
    , m_local(local)
    , m_stateStore(stateStore)
    , m_transport(transport)
    , m_machine(std::move(machine))
{
}

QString ContainerMirror::ownDir() const
{
    return layout::deviceDir(containerName(m_entity), m_state.identity.device);
}

bool ContainerMirror::loadState(Report &report)
{
    auto loaded = m_stateStore.load();
    if (!loaded) {
        report.ok = false;
        report.error = loaded.error().message;
        return false;
    }
    m_loaded = true;
    if (loaded.value()) {
        m_state = *loaded.value();
        if (m_state.identity.machine != m_machine)
            renewIdentity();
        return true;
    }
    m_state = SyncState{};
    m_state.identity = m_newIdentity(m_machine);
    return saveState(report);
}

bool ContainerMirror::saveState(Report &report, const QSet<QString> &dirty, const std::vector<Revision> &revisions)
{
    if (auto failure = m_stateStore.save(m_state, dirty, revisions)) {
        report.ok = false;
        report.error = failure->message;
        m_loaded = false; // memory may be ahead of what is stored: reload next cycle
        return false;
    }
    return true;
}

void ContainerMirror::renewIdentity()
{
    // Everything this profile knows goes out again under the new id as one snapshot, which
    // carries every field's original stamp.
    const qint64 token = m_state.localToken;
    const bool bootstrapped = m_state.bootstrapped;
    ReplicaState shadow = std::move(m_state.shadow);
    auto cursors = std::move(m_state.cursors);
    auto applied = std::move(m_state.appliedSnapshots);
    const Hlc horizon = m_state.horizon;
    const SyncState::Merged ripe = m_state.ripe;
    const SyncState::Merged growing = m_state.growing;
    auto declared = std::move(m_state.declared);
    m_state = SyncState{};
    m_state.identity = m_newIdentity(m_machine);
    m_state.localToken = token;
    m_state.bootstrapped = bootstrapped;
    m_state.shadow = std::move(shadow);
    m_state.cursors = std::move(cursors);
    m_state.appliedSnapshots = std::move(applied);
    m_state.horizon = horizon;
    m_state.ripe = ripe;
    m_state.growing = growing;
    m_state.declared = std::move(declared);
    m_snapshotDue = true;
}

ContainerMirror::Report ContainerMirror::runCycle()
{
    Report report;
    m_seen = {};
    runSteps(report);
    // What the state holds (the outbox, the merged shadow) needs no change history any more,
    // whether or not the target could be reached.
    if (m_loaded && m_state.bootstrapped
        && (m_forgotThrough < 0 || m_state.localToken < m_forgotThrough
            || m_state.localToken - m_forgotThrough >= forgetHistoryEvery)) {
        m_local.forgetChangesThrough(m_state.localToken);
        m_forgotThrough = m_state.localToken;
    }
    return report;
}

void ContainerMirror::runSteps(Report &report)
{
    if (!m_loaded && !loadState(report))
        return;
    checkOwnFolder(report);
    if (!report.ok || !clockAgrees(report))
        return;
    auto devices = m_transport.list(layout::devicesDir(containerName(m_entity)));
    if (!devices) {
        report.ok = false;
        report.error = devices.error().message;
        return;
    }
    if (!peersAgree(devices.value(), report))
        return;
    if (m_checkOwnStamps) {
        if (!restampFastChanges(report))
            return;
        m_checkOwnStamps = false;
    }
    auto local = m_local.read(m_state.localToken);
    if (!local) {
        report.ok = false;
        report.error = local.error().message;
        return;
    }
    Absorbed absorbed;
    if (m_state.bootstrapped)
        absorbed = absorb(local.value(), true, report);
    if (!report.ok || !import(local.value(), std::move(absorbed), devices.value(), report) || report.retry)
        return;
    if (!m_state.bootstrapped && !finishBootstrap(local.value(), report))
        return;
    upload(report);
    if (report.ok)
        compact(report);
}

bool ContainerMirror::finishBootstrap(const LocalRead &before, Report &report)
{
    // The target's data is in; now this device's own records go out, after it. A device that
    // had none holds only what the import just wrote: nothing to read back. (Where the store
    // normalised a merged value, the difference goes out with the next cycle.)
    m_state.bootstrapped = true;
    if (before.records.empty())
        return true;
    auto again = m_local.read(m_state.localToken);
    if (!again) {
        report.ok = false;
        report.error = again.error().message;
        return false;
    }
    // Records that were here before the first import are no restores.
    const Absorbed absorbed = absorb(again.value(), false, report);
    if (!report.ok)
        return false;
    return (absorbed.touched.isEmpty() && !absorbed.placesChanged)
        || applyToLocal(again.value(), absorbed.touched, {}, absorbed.placesChanged, report);
}

void ContainerMirror::checkOwnFolder(Report &report)
{
    auto entries = m_transport.list(ownDir());
    if (!entries) {
        report.ok = false;
        report.error = entries.error().message;
        return;
    }
    std::optional<DeviceInfo> remote;
    bool hasDeviceFile = false;
    std::int64_t highest = 0;
    for (const RemoteEntry &entry : entries.value()) {
        if (layout::isTemporaryName(entry.name)) {
            // A write of ours cut short (a crash, a lost connection): no write of this mirror is
            // under way now, and nobody else writes here. One that can't go now goes next time.
            (void)m_transport.remove(joined(ownDir(), entry.name));
        } else if (entry.name == QLatin1String(layout::deviceFileName)) {
            hasDeviceFile = true;
            auto data = m_transport.read(joined(ownDir(), entry.name), 0, layout::maxDeviceFileBytes);
            if (data)
                remote = decodeDeviceInfo(data.value());
        } else if (auto first = layout::segmentFirstSeq(entry.name)) {
            highest = std::max(highest, *first);
        }
    }
    if (!m_reportsKnown && remote && remote->device == m_state.identity.device) {
        // What this device reported before it stopped still holds until it reads anew.
        for (const ClockReport &known : remote->clocksAhead)
            m_reports.emplace(known.device, known);
        m_published = remote->clocksAhead;
    }
    m_reportsKnown = true;
    if (needsNewIdentity(m_state.identity, m_machine, remote, highest)) {
        renewIdentity();
        return;
    }
    if (m_state.publishedDevice && !hasDeviceFile) {
        // Our folder was removed by hand (or the target replaced): publish everything again.
        m_state.publishedDevice = false;
        m_state.sealedSegments.clear();
        m_state.segmentBytes.clear();
        m_state.ownSnapshots.clear();
        m_snapshotDue = true;
    }
}

bool ContainerMirror::clockAgrees(Report &report)
{
    // Nothing is taken in or sent while the clocks disagree: a change stamped by a clock days
    // fast would beat every edit of the other devices made meanwhile (and they would hold it
    // back), one stamped by a slow clock would lose to them all. Once the clock is set right,
    // what waited goes out stamped by it.
    if (!m_clock || !m_clock->holdsAt(m_local.wallMs(), m_local.steadyMs())) {
        // A target that takes no writes (a full server) is still read; the upload says why.
        auto reading = readTargetClock();
        if (!reading)
            return true;
        m_clock = reading.value();
        m_checkOwnStamps = true;
    }
    const QString problem = clockProblem(m_clock->offsetMs);
    if (problem.isEmpty())
        return true;
    if (m_clock->offsetMs < 0)
        noteBehind(m_local.wallMs(), report);
    report.ok = false;
    report.error = problem;
    return false;
}

SyncResult<ClockReading> ContainerMirror::readTargetClock()
{
    // The device file is ours to write at any time; the date the target gives it is the
    // target's clock (a server's), or ours on a local disk, which tells nothing but is no harm.
    const QString name = QString::fromLatin1(layout::deviceFileName);
    const DeviceInfo info = ownInfo();
    const std::int64_t before = m_local.wallMs();
    if (auto failure = m_transport.write(joined(ownDir(), name), encodeDeviceInfo(info)))
        return *failure;
    const std::int64_t after = m_local.wallMs();
    const std::int64_t steady = m_local.steadyMs();
    m_state.publishedDevice = true;
    m_published = info.clocksAhead;
    auto entries = m_transport.list(ownDir());
    if (!entries)
        return entries.error();
    std::int64_t dated = 0;
    for (const RemoteEntry &entry : entries.value()) {
        if (entry.name == name)
            dated = entry.modifiedMs;
    }
    return readingOf(before, after, steady, dated);
}

DeviceInfo ContainerMirror::ownInfo() const
{
    DeviceInfo info{layout::formatVersion, m_state.identity.device, m_state.identity.nonce, {}};
    for (const auto &[device, report] : m_reports)
        info.clocksAhead.push_back(report);
    return info;
}

SyncFailure ContainerMirror::publishDevice()
{
    const DeviceInfo info = ownInfo();
    if (m_state.publishedDevice && info.clocksAhead == m_published)
        return std::nullopt; // an idle cycle writes nothing
    if (auto failure = m_transport.write(joined(ownDir(), QString::fromLatin1(layout::deviceFileName)), encodeDeviceInfo(info)))
        return failure;
    m_state.publishedDevice = true;
    m_published = info.clocksAhead;
    return std::nullopt;
}

bool ContainerMirror::peersAgree(const std::vector<RemoteEntry> &devices, Report &report)
{
    // A folder on a local disk gives no clock of its own: a clock far off shows only in what
    // the devices see of each other's stamps. A stamp of ours reported ahead, but further
    // ahead of our clock than a clock may run, is from before our clock was set back.
    const QString &me = m_state.identity.device;
    const std::int64_t now = m_local.wallMs();
    const std::int64_t limit = now + HybridLogicalClock::maximumLead;
    // A device.json caught mid-transfer leaves what it said before.
    QSet<QString> listed;
    std::vector<std::int64_t> aheadOfOthers;
    for (const RemoteEntry &entry : devices) {
        if (!entry.isDir || !layout::isDeviceId(entry.name) || entry.name == me)
            continue;
        listed.insert(entry.name);
        const QString path = joined(layout::deviceDir(containerName(m_entity), entry.name), QString::fromLatin1(layout::deviceFileName));
        auto data = m_transport.read(path, 0, layout::maxDeviceFileBytes);
        const auto info = data ? decodeDeviceInfo(data.value()) : std::nullopt;
        if (info && info->device == entry.name)
            m_peers.insert(entry.name, *info);
        const auto known = m_peers.constFind(entry.name);
        if (known == m_peers.cend())
            continue;
        for (const ClockReport &seen : known->clocksAhead) {
            if (seen.device == me && seen.stamp.wallMs <= limit)
                aheadOfOthers.push_back(seen.aheadMs);
        }
    }
    m_peers.removeIf([&](const auto &entry) { return !listed.contains(entry.key()); });
    // Our clock reached what waited here (it ran slow and was set, or time passed): it applies.
    std::erase_if(m_reports, [&](const auto &entry) { return entry.second.stamp.wallMs <= limit; });
    std::vector<std::int64_t> othersAhead;
    for (const auto &[device, seen] : m_reports) {
        if (listed.contains(device))
            othersAhead.push_back(seen.aheadMs);
    }
    if (m_state.publishedDevice) {
        if (auto failure = publishDevice())
            report.warnings.append(failure->message); // the target takes no writes: the upload says so
    }
    const auto verdict = peerClockVerdict(int(listed.size()) + 1, std::move(aheadOfOthers), std::move(othersAhead));
    if (!verdict)
        return true;
    if (!verdict->ahead)
        noteBehind(now, report);
    report.ok = false;
    report.error = peerClockProblem(*verdict);
    return false;
}

void ContainerMirror::noteBehind(std::int64_t now, Report &report)
{
    // Kept across a restart: what is saved from now on goes out stamped by the clock set right.
    if (m_state.behindSinceMs)
        return;
    m_state.behindSinceMs = now;
    Report saving;
    if (!saveState(saving))
        report.warnings.append(saving.error);
}

void ContainerMirror::noteWaiting(const Report &report)
{
    const std::int64_t now = m_local.wallMs();
    for (const QString &device : std::as_const(m_readDevices)) {
        const auto waiting = m_waiting.constFind(device);
        if (waiting == m_waiting.cend()) {
            if (!report.more) // a cycle that read only part may not have reached what waits
                m_reports.erase(device);
            continue;
        }
        // The same stamp waiting longer says nothing new of that clock (its lead over ours only
        // looks smaller as ours goes on); another stamp does when it leads by another amount.
        const std::int64_t lead = waiting->wallMs - now;
        const auto known = m_reports.find(device);
        if (known == m_reports.end()
            || (*waiting != known->second.stamp && changedMaterially(known->second.aheadMs, lead)))
            m_reports[device] = {device, lead, *waiting};
    }
}

std::set<Hlc> ContainerMirror::fastStampsInOwnSegments(std::int64_t limit, std::map<std::int64_t, QByteArray> &files)
{
    std::set<Hlc> stamps;
    QSet<std::int64_t> unsent;
    for (const auto &[seq, line] : m_state.outbox)
        unsent.insert(line.segment);
    for (const std::int64_t segment : m_state.sealedSegments) {
        if (unsent.contains(segment))
            continue; // goes out whole from the outbox
        auto data = m_transport.read(joined(ownDir(), layout::segmentName(segment)), 0, layout::maxRemoteFileBytes);
        if (!data)
            continue;
        bool fast = false;
        for (const SyncLine &line : readLines(data.value(), 0, m_state.identity.device).lines) {
            if (line.hlc.wallMs > limit) {
                stamps.insert(line.hlc);
                fast = true;
            }
        }
        if (fast)
            files.emplace(segment, std::move(data).value());
    }
    return stamps;
}

bool ContainerMirror::restampFastChanges(Report &report)
{
    // Changes stamped by a clock that ran fast wait on every other device and, once their
    // clocks reach the stamps, beat every edit made meanwhile. Now that this clock runs right
    // they are stamped anew, as made now (like the changes saved while it ran fast), on the
    // target, in the outbox and here alike. The others held them back, so they take the new
    // stamps as if nothing had waited.
    const QString &me = m_state.identity.device;
    const std::int64_t limit = m_local.wallMs() + HybridLogicalClock::maximumLead;
    std::set<Hlc> stamps;
    for (const RecordFields &fields : m_state.shadow.records()) {
        for (const auto &[field, reg] : fields) {
            if (reg.stamp.device == me && reg.stamp.hlc.wallMs > limit)
                stamps.insert(reg.stamp.hlc);
        }
    }
    if (stamps.empty())
        return true;
    std::map<std::int64_t, QByteArray> files;
    stamps.merge(fastStampsInOwnSegments(limit, files));
    // The plan is kept before the target is touched: a retry gives each stamp the new one the
    // segments rewritten before already carry.
    std::map<Hlc, Hlc> &renewed = m_state.restamps;
    const size_t planned = renewed.size();
    for (const Hlc &stamp : stamps) {
        if (!renewed.contains(stamp))
            renewed.emplace(stamp, m_local.now());
    }
    if (renewed.size() != planned && !saveState(report))
        return false;
    const auto restamped = [&](const QByteArrayView bytes, std::optional<SyncLine> line) -> QByteArray {
        const auto found = line ? renewed.find(line->hlc) : renewed.end();
        if (found == renewed.end())
            return bytes.toByteArray(); // the lines before keep their bytes: readers' cursors rest on them
        line->hlc = found->second;
        return encodeLine(*line);
    };
    for (auto &[segment, data] : files) {
        const ReadResult read = readLines(data, 0, me);
        QByteArray rewritten;
        qsizetype start = 0;
        for (size_t i = 0; i < read.lines.size(); ++i) {
            rewritten += restamped(QByteArrayView(data).sliced(start, read.lineEnds[i] - start), read.lines[i]);
            start = read.lineEnds[i];
        }
        if (auto failure = m_transport.write(joined(ownDir(), layout::segmentName(segment)), rewritten)) {
            report.ok = false;
            report.error = failure->message;
            return false;
        }
        m_state.segmentBytes[segment] = rewritten.size();
    }
    for (auto &[seq, line] : m_state.outbox) {
        const QByteArrayView bytes(line.bytes);
        line.bytes = restamped(bytes, decodeLine(bytes.endsWith('\n') ? bytes.chopped(1) : bytes));
    }
    QSet<QString> dirty;
    QHash<QString, RecordFields> records = std::move(m_state.shadow).takeRecords();
    for (auto it = records.begin(); it != records.end(); ++it) {
        for (auto &[field, reg] : *it) {
            if (const auto found = renewed.find(reg.stamp.hlc); reg.stamp.device == me && found != renewed.end()) {
                reg.stamp.hlc = found->second;
                dirty.insert(it.key());
            }
        }
    }
    m_state.shadow.adopt(std::move(records));
    renewed.clear();
    // A snapshot taken meanwhile carries the old stamps (and sorts after every later one): the
    // next compaction, due now, puts a new one up and then takes it away.
    return saveState(report, dirty);
}

ContainerMirror::Absorbed ContainerMirror::absorb(const LocalRead &local, bool restoring, Report &report)
{
    const Hlc now = m_local.now();
    const QSet<QString> restored = restoring ? restoredRecords(local) : QSet<QString>();
    m_revive.clear();
    const std::optional<std::int64_t> behindSince = std::exchange(m_state.behindSinceMs, std::nullopt);
    const SaveClocks clocks = behindSince ? stampedNow(local.clocks, now) : local.clocks;
    std::vector<SyncOp> ops = localChanges(m_entity, m_state.shadow, local.records, now, local.deletedSince, clocks, restored);
    // A text larger than any store takes now (kept from before the limit) would make a line that
    // other devices refuse: it stays here.
    std::erase_if(ops, [&](const SyncOp &op) {
        if (!op.value.isString() || fitsTextLimit(op.value.toString()))
            return false;
        report.warnings.append(QStringLiteral("%1 holds a text larger than %2; it stays on this computer.")
                                   .arg(op.id, maxTextSize()));
        return true;
    });
    // A clip pasted (deleted) here leaves a hole in the local positions that every other device
    // closes as it takes the deletion in, or never sees (a clip recorded and pasted between two
    // cycles): this one closes it too, in this cycle.
    const bool removedHere = !local.deletedSince.isEmpty();
    QSet<QString> overruled;
    for (const LocalRecord &record : local.records) {
        if (m_state.shadow.isDeleted(record.id) && !restored.contains(record.id))
            overruled.insert(record.id); // deleted elsewhere: a deletion wins over edits
    }
    if (ops.empty()) {
        if (m_state.localToken != local.token || behindSince) {
            m_state.localToken = local.token;
            saveState(report);
        }
        return {overruled, removedHere};
    }
    QSet<QString> dirty;
    std::vector<Revision> revisions;
    bool placesChanged = removedHere;
    for (auto &[hlc, saved] : bySave(m_entity, std::move(ops), clocks, now, m_state.shadow, m_state.identity.device)) {
        for (std::vector<SyncOp> &chunk : chunked(std::move(saved))) {
            const SyncLine line = queueLine(hlc, std::move(chunk));
            mergeLine(m_entity, m_state.shadow, line, dirty, revisions, placesChanged);
            for (const SyncOp &op : line.ops) {
                // A write stamped before one we already merged: an edit made offline that a
                // newer edit of another device overrules.
                if (isValidValue(m_entity, op.field, op.value) && m_state.shadow.value(op.id, op.field) != op.value)
                    overruled.insert(op.id);
            }
            ++report.linesExported;
        }
    }
    m_state.localToken = local.token;
    saveState(report, dirty + overruled, revisions);
    // A restored record has a new place: the local ranks follow it.
    return {overruled + restored, placesChanged};
}

SyncLine ContainerMirror::queueLine(const Hlc &hlc, std::vector<SyncOp> ops)
{
    SyncLine line{m_state.identity.device, m_state.identity.nextSeq++, hlc, std::move(ops)};
    QByteArray bytes = encodeLine(line);
    if (sealsBefore(m_state.active, bytes.size(), m_limits.segmentBytes)) {
        m_state.sealedSegments.push_back(m_state.active.firstSeq);
        m_state.active = {line.seq, 0};
    }
    m_state.active.size += bytes.size();
    m_state.outbox[line.seq] = {line.seq, m_state.active.firstSeq, std::move(bytes)};
    return line;
}

QSet<QString> ContainerMirror::restoredRecords(const LocalRead &local) const
{
    // A known record that the user inserted again (an import, a restore) is the user's act at
    // that save: it wins over an older deletion, whether that reached us or is on its way.
    QSet<QString> restored;
    for (const LocalRecord &record : local.records) {
        if (m_revive.contains(record.id)) {
            restored.insert(record.id); // kept when the user refused its deletion
            continue;
        }
        const Hlc inserted = local.clocks.recordClock(record.id);
        const RecordFields *known = m_state.shadow.record(record.id);
        if (inserted.isNull() || !known)
            continue;
        const auto deletion = known->find(deletedField);
        if (deletion == known->end() || (deletion->second.value == QJsonValue(true) && deletion->second.stamp.hlc < inserted))
            restored.insert(record.id);
    }
    return restored;
}

bool ContainerMirror::import(const LocalRead &local, Absorbed absorbed, const std::vector<RemoteEntry> &devices,
                             Report &report)
{
    std::vector<Revision> revisions;
    QSet<QString> &touched = absorbed.touched;
    bool &placesChanged = absorbed.placesChanged;
    forgetVanishedDevices(devices);
    m_waiting.clear();
    m_readDevices.clear();
    m_filesRead = 0;
    m_bytesRead = 0;
    m_merged = m_state.contiguous;
    int done = 0;
    for (const RemoteEntry &entry : devices) {
        if (entry.isDir && layout::isDeviceId(entry.name) && entry.name != m_state.identity.device)
            importDevice(entry.name, touched, revisions, placesChanged, report);
        if (m_progress)
            m_progress(++done, static_cast<int>(devices.size()));
    }
    if (!m_seen.isNull())
        m_local.observe(m_seen);
    noteWaiting(report);
    if (touched.isEmpty() && !placesChanged)
        return saveState(report, {}, revisions); // remote writes that all lost are still kept
    return applyToLocal(local, touched, revisions, placesChanged, report);
}

void ContainerMirror::importDevice(const QString &device, QSet<QString> &touched, std::vector<Revision> &revisions,
                                   bool &placesChanged, Report &report)
{
    const QString dir = layout::deviceDir(containerName(m_entity), device);
    auto entries = m_transport.list(dir);
    if (!entries) {
        report.warnings.append(entries.error().message);
        return;
    }
    std::map<std::int64_t, qint64> segments;
    std::vector<std::tuple<Hlc, QString, qint64>> snapshots;
    for (const RemoteEntry &entry : entries.value()) {
        if (entry.isDir)
            continue;
        if (entry.name == QLatin1String(layout::deviceFileName)) {
            const auto info = m_peers.constFind(device);
            if (info != m_peers.cend() && info->format > layout::formatVersion) {
                report.newerFormat = true;
                return;
            }
        } else if (auto first = layout::segmentFirstSeq(entry.name)) {
            segments.emplace(*first, entry.size);
        } else if (auto clock = layout::snapshotClock(entry.name)) {
            snapshots.emplace_back(*clock, entry.name, entry.size);
        }
    }
    auto &cursors = m_state.cursors[device];
    for (auto it = cursors.begin(); it != cursors.end();)
        it = segments.count(it.key()) == 0 ? cursors.erase(it) : std::next(it);
    QSet<QString> listed;
    for (const RemoteEntry &entry : entries.value())
        listed.insert(entry.name);
    for (auto it = m_failed.begin(); it != m_failed.end();) {
        const bool gone = it.key().startsWith(dir + QLatin1Char('/')) && !listed.contains(it.key().mid(dir.size() + 1));
        it = gone ? m_failed.erase(it) : std::next(it);
    }
    // Read first, merge after: a batch that deletes much of the library waits for the user,
    // and is then read again from where it began.
    const auto readFrom = std::make_tuple(cursors, m_state.contiguous.value(device), m_state.appliedSnapshots.value(device));
    const bool known = m_state.contiguous.contains(device);
    DeviceBatch batch;
    // A device new to us: its newest snapshot first, then only the lines after it.
    if (!known)
        batch.snapshot = coveringSnapshot(device, snapshots, segments, report);
    for (auto it = segments.cbegin(); it != segments.cend(); ++it) {
        const auto next = std::next(it);
        if (next != segments.cend() && next->first - 1 <= m_state.contiguous.value(device))
            continue; // every line of it is merged already
        importSegment(device, it->first, it->second, batch, report);
    }
    // With no segment left (all compacted away), only a newer snapshot holds what came since.
    const auto newest = std::max_element(snapshots.cbegin(), snapshots.cend());
    const bool newerSnapshot = segments.empty() && newest != snapshots.cend()
                               && std::get<1>(*newest) != m_state.appliedSnapshots.value(device);
    if ((!advanceContiguous(device, segments) || newerSnapshot) && !batch.snapshot)
        batch.snapshot = coveringSnapshot(device, snapshots, segments, report);
    m_readDevices.insert(device);
    QSet<QString> deletions = deletionsIn(batch);
    if (m_entity == Entity::Snippet && batch.snapshot)
        deletions += deletedBy(*batch.snapshot, true);
    QSet<QString> refused;
    switch (verdictOn(device, deletions, report)) {
    case Verdict::Hold:
        m_state.cursors[device] = std::get<0>(readFrom);
        m_state.contiguous[device] = std::get<1>(readFrom);
        if (!known)
            m_state.contiguous.remove(device);
        if (std::get<2>(readFrom).isEmpty())
            m_state.appliedSnapshots.remove(device);
        else
            m_state.appliedSnapshots[device] = std::get<2>(readFrom);
        return;
    case Verdict::Refuse:
        withoutDeletions(batch, deletions);
        m_revive += deletions;
        refused = deletions;
        report.retry = true; // write them alive again right away
        break;
    case Verdict::Merge:
        break;
    }
    // Its snapshot is merged right after its lines: what it dropped goes for them too.
    if (batch.snapshot && !batch.snapshot->horizon.isNull())
        m_state.declared[device] = batch.snapshot->horizon;
    const std::vector<TombstoneHorizon> declared = declarations();
    for (SyncLine &line : batch.lines) {
        withoutDroppedWrites(line, declared);
        mergeLine(m_entity, m_state.shadow, line, touched, revisions, placesChanged);
        m_seen = std::max(m_seen, line.hlc);
        ++report.linesApplied;
    }
    if (batch.snapshot) {
        m_seen = std::max(m_seen, batch.snapshot->hlc);
        mergeSnapshot(std::move(*batch.snapshot), refused, touched, revisions, placesChanged);
    }
    m_merged[device] = m_state.contiguous.value(device);
}

TombstoneHorizon ContainerMirror::ownHorizon(const QMap<QString, std::int64_t> &merged) const
{
    TombstoneHorizon own{m_state.horizon, merged};
    own.lines.insert(m_state.identity.device, m_state.identity.nextSeq - 1);
    return own;
}

std::vector<TombstoneHorizon> ContainerMirror::declarations(const QString &except) const
{
    std::vector<TombstoneHorizon> all;
    if (!m_state.horizon.isNull())
        all.push_back(ownHorizon(m_merged));
    for (auto it = m_state.declared.cbegin(); it != m_state.declared.cend(); ++it) {
        if (it.key() != except)
            all.push_back(it.value());
    }
    return all;
}

void ContainerMirror::withoutDroppedWrites(SyncLine &line, const std::vector<TombstoneHorizon> &declared) const
{
    // A write that a device whose snapshot was merged here had seen is in what it held then, so
    // in what this device holds, or its record was deleted there: a write that reaches us late
    // (from a device that was away) would only bring back a record that went with its tombstone.
    if (declared.empty())
        return;
    const FieldStamp stamp{line.hlc, line.device};
    if (std::any_of(declared.begin(), declared.end(), [&](const TombstoneHorizon &horizon) { return hasSeen(horizon, stamp, line.seq); }))
        line.ops.clear();
}

QSet<QString> ContainerMirror::deletedBy(const Snapshot &snapshot, bool liveOnly) const
{
    QSet<QString> ids;
    if (snapshot.horizon.isNull())
        return ids;
    for (auto it = m_state.shadow.records().cbegin(); it != m_state.shadow.records().cend(); ++it) {
        const RecordFields *there = snapshot.state.record(it.key());
        if ((holdsFromBefore(snapshot.horizon, there) && !isPartialCopy(snapshot.horizon, it.value(), *there))
            || (liveOnly && !isLive(m_entity, m_state.shadow, it.key())))
            continue;
        if (isDeletedBy(snapshot.horizon, it.value()))
            ids.insert(it.key());
    }
    return ids;
}

void ContainerMirror::mergeSnapshot(Snapshot &&snapshot, const QSet<QString> &keep, QSet<QString> &touched,
                                    std::vector<Revision> &revisions, bool &placesChanged)
{
    // What the device held and no longer holds (but for later edits) it deleted, and dropped the
    // tombstone since: the record goes here too, as its tombstone would have taken it.
    // Writes to it that the device has not seen (edits made here while away) would make it a
    // record again where they arrive: a deletion goes out after them. So it does after the edits
    // the device's copy holds, when they made there a copy of only the edited fields.
    std::vector<SyncOp> deletions;
    Hlc newest;
    for (const QString &id : deletedBy(snapshot, false)) {
        if (keep.contains(id))
            continue;
        const RecordFields *there = snapshot.state.record(id);
        bool sendDeletion = there != nullptr;
        if (there) {
            for (const auto &[field, reg] : *there)
                newest = std::max(newest, reg.stamp.hlc);
        }
        for (const auto &[field, reg] : *m_state.shadow.record(id)) {
            if (!hasSeen(snapshot.horizon, reg.stamp, reg.seq)) {
                sendDeletion = true;
                newest = std::max(newest, reg.stamp.hlc);
            }
        }
        if (sendDeletion)
            deletions.push_back({id, deletedField, true});
        snapshot.state.remove(id);
        m_state.shadow.remove(id);
        touched.insert(id);
        placesChanged = true;
    }
    std::sort(deletions.begin(), deletions.end(), [](const SyncOp &a, const SyncOp &b) { return a.id < b.id; });
    for (std::vector<SyncOp> &chunk : deletions.empty() ? std::vector<std::vector<SyncOp>>() : chunked(std::move(deletions)))
        mergeLine(m_entity, m_state.shadow, queueLine(justAfter(newest), std::move(chunk)), touched, revisions, placesChanged);
    // And what another device deleted and dropped is not taken in from this one's older copy:
    // not the record, when this device doesn't hold it from before, nor the writes that device
    // had seen.
    const std::vector<TombstoneHorizon> declared = declarations(snapshot.device);
    if (!declared.empty()) {
        QHash<QString, RecordFields> records = std::move(snapshot.state).takeRecords();
        for (auto it = records.begin(); it != records.end();) {
            const RecordFields *here = m_state.shadow.record(it.key());
            const bool dropped = std::any_of(declared.begin(), declared.end(), [&](const TombstoneHorizon &horizon) {
                return !holdsFromBefore(horizon, here) && isDeletedBy(horizon, it.value());
            });
            if (!dropped) {
                it->eraseIf([&](const RecordFields::Entry &entry) {
                    return std::any_of(declared.begin(), declared.end(), [&](const TombstoneHorizon &horizon) {
                        return hasSeen(horizon, entry.second.stamp, entry.second.seq);
                    });
                });
            }
            it = dropped || it->empty() ? records.erase(it) : std::next(it);
        }
        snapshot.state = ReplicaState();
        snapshot.state.adopt(std::move(records));
    }
    mergeSnapshotState(m_entity, m_state.shadow, std::move(snapshot.state), touched, revisions, placesChanged);
}

std::optional<Snapshot> ContainerMirror::coveringSnapshot(const QString &device,
                                                          std::vector<std::tuple<Hlc, QString, qint64>> snapshots,
                                                          const std::map<std::int64_t, qint64> &segments, Report &report)
{
    // A device new to us, or a hole before data we have (segments compacted away before we read
    // them, or not delivered yet): a snapshot covers it, the newest readable one first.
    const QString dir = layout::deviceDir(containerName(m_entity), device);
    std::sort(snapshots.rbegin(), snapshots.rend());
    for (const auto &[clock, name, size] : snapshots) {
        if (name == m_state.appliedSnapshots.value(device))
            break;
        const QString path = joined(dir, name);
        if (seenFailing(path, size, report))
            continue;
        if (size > layout::maxRemoteFileBytes) {
            failed(path, size,
                   QStringLiteral("A file in another device's sync folder is too large to be Kestrova's (%1 of %2); it "
                                  "was skipped.").arg(name, device),
                   report);
            continue;
        }
        if (!withinBudget(size, report))
            return std::nullopt;
        auto data = m_transport.read(path, 0, size);
        auto snapshot = data ? decodeSnapshot(data.value(), device) : std::nullopt;
        if (!snapshot) {
            // An unreadable snapshot (a gzip bomb among them) is not inflated again until it changes.
            failed(path, size,
                   QStringLiteral("A snapshot that another device wrote could not be read (%1 of %2); an older one or "
                                  "its other files are used instead.").arg(name, device),
                   report);
            continue;
        }
        // The snapshot's own clock counts too: merged, it moves ours.
        if (const Hlc newest = std::max(newestStamp(snapshot->state), snapshot->hlc); isAhead(newest)) {
            m_waiting[device] = std::max(m_waiting.value(device), newest);
            report.warnings.append(aheadWarning(device, newest));
            return std::nullopt;
        }
        m_state.appliedSnapshots.insert(device, name);
        m_state.contiguous[device] = std::max(m_state.contiguous.value(device), snapshot->seq);
        advanceContiguous(device, segments);
        return snapshot;
    }
    return std::nullopt;
}

QSet<QString> ContainerMirror::deletionsIn(const DeviceBatch &batch) const
{
    // Live records that the batch's deletions would remove from the library.
    QSet<QString> ids;
    if (m_entity != Entity::Snippet)
        return ids; // the history trims itself; only the library is braked
    const auto consider = [&](const QString &id, const QJsonValue &value, const FieldStamp &stamp) {
        if (value != QJsonValue(true) || !isLive(m_entity, m_state.shadow, id))
            return;
        const RecordFields *fields = m_state.shadow.record(id);
        const auto current = fields->find(deletedField);
        if (current == fields->end() || stamp > current->second.stamp)
            ids.insert(id);
    };
    for (const SyncLine &line : batch.lines) {
        for (const SyncOp &op : line.ops) {
            if (op.field == deletedField)
                consider(op.id, op.value, {line.hlc, line.device});
        }
    }
    if (batch.snapshot) {
        for (auto it = batch.snapshot->state.records().cbegin(); it != batch.snapshot->state.records().cend(); ++it) {
            const auto deletion = it.value().find(deletedField);
            if (deletion != it.value().end())
                consider(it.key(), deletion->second.value, deletion->second.stamp);
        }
    }
    return ids;
}

ContainerMirror::Verdict ContainerMirror::verdictOn(const QString &device, const QSet<QString> &deletions, Report &report)
{
    if (deletions.size() < minHeldDeletions)
        return Verdict::Merge;
    qsizetype live = 0;
    for (auto it = m_state.shadow.records().cbegin(); it != m_state.shadow.records().cend(); ++it)
        live += isLive(m_entity, m_state.shadow, it.key()) ? 1 : 0;
    if (deletions.size() * 4 <= live)
        return Verdict::Merge;
    const auto decision = m_decisions.constFind(device);
    if (decision == m_decisions.cend()) {
        report.held.append({device, int(deletions.size()), int(live)});
        return Verdict::Hold;
    }
    const Verdict verdict = *decision ? Verdict::Merge : Verdict::Refuse;
    m_decisions.erase(decision);
    return verdict;
}

void ContainerMirror::withoutDeletions(DeviceBatch &batch, const QSet<QString> &ids)
{
    for (SyncLine &line : batch.lines)
        std::erase_if(line.ops, [&](const SyncOp &op) { return op.field == deletedField && ids.contains(op.id); });
    if (!batch.snapshot)
        return;
    QHash<QString, RecordFields> records = std::move(batch.snapshot->state).takeRecords();
    for (const QString &id : ids) {
        if (auto found = records.find(id); found != records.end())
            found->eraseIf([](const auto &entry) { return entry.first == deletedField; });
    }
    batch.snapshot->state.adopt(std::move(records));
}

void ContainerMirror::decide(const QString &device, bool apply)
{
    m_decisions.insert(device, apply);
}

void ContainerMirror::forgetVanishedDevices(const std::vector<RemoteEntry> &devices)
{
    // What we read of a device that is gone is of no more use; its records stay (absence
    // deletes nothing), and a device folder that comes back is read again from the start.
    QSet<QString> present;
    for (const RemoteEntry &entry : devices)
        present.insert(entry.name);
    for (auto it = m_state.cursors.begin(); it != m_state.cursors.end();)
        it = present.contains(it.key()) ? std::next(it) : m_state.cursors.erase(it);
    const QString devicesDir = layout::devicesDir(containerName(m_entity)) + QLatin1Char('/');
    for (auto it = m_failed.begin(); it != m_failed.end();) {
        const QString device = it.key().mid(devicesDir.size()).section(QLatin1Char('/'), 0, 0);
        it = present.contains(device) ? std::next(it) : m_failed.erase(it);
    }
}

bool ContainerMirror::advanceContiguous(const QString &device, const std::map<std::int64_t, qint64> &segments)
{
    std::int64_t through = m_state.contiguous.value(device);
    const auto &cursors = m_state.cursors[device];
    bool hole = false;
    for (const auto &[first, size] : segments) {
        const std::int64_t last = cursors.value(first).lastSeq;
        if (first <= through + 1)
            through = std::max(through, last);
        else
            hole = true;
    }
    m_state.contiguous[device] = through;
    // A device that has only a snapshot (it just took a new id) is a hole too.
    return !hole && !(segments.empty() && !m_state.appliedSnapshots.contains(device));
}

void ContainerMirror::importSegment(const QString &device, std::int64_t firstSeq, qint64 size, DeviceBatch &batch,
                                    Report &report)
{
    // A cursor only for a segment that gave good lines: garbage files leave nothing to keep.
    SegmentCursor cursor = m_state.cursors.value(device).value(firstSeq);
    if (size == cursor.end)
        return; // change is seen by size and name, never by modification time
    const QString path = joined(layout::deviceDir(containerName(m_entity), device), layout::segmentName(firstSeq));
    if (seenFailing(path, size, report))
        return;
    if (size > layout::maxRemoteFileBytes) {
        failed(path, size,
               QStringLiteral("A file in another device's sync folder is too large to be Kestrova's (%1 of %2); it "
                              "was skipped.").arg(layout::segmentName(firstSeq), device),
               report);
        return;
    }
    if (!withinBudget(size, report))
        return;
    qint64 base = 0;
    qsizetype skip = 0;
    QByteArray data;
    if (cursor.end > 0 && size > cursor.end) {
        auto tail = m_transport.read(path, cursor.lineStart, size - cursor.lineStart);
        if (!tail) {
            report.warnings.append(tail.error().message);
            return;
        }
        const qsizetype firstEnd = tail.value().indexOf('\n');
        const QByteArrayView first = QByteArrayView(tail.value()).first(std::max<qsizetype>(firstEnd, 0));
        if (firstEnd > 0 && decodeLine(first) && first.startsWith(cursor.lineChecksum)) {
            data = tail.value();
            base = cursor.lineStart;
            skip = firstEnd + 1;
        }
    }
    if (base == 0) {
        auto whole = m_transport.read(path, 0, size);
        if (!whole) {
            report.warnings.append(whole.error().message);
            return;
        }
        data = whole.value();
    }
    const ReadResult read = readLines(data, skip, device);
    // A line stamped too far ahead waits for our clock; the lines after it are read all the
    // same, and the cursor stays before it so that it is read again. Only the lines before it
    // count as merged: were the device's contiguous mark to pass it, a later segment would keep
    // it from being read again.
    size_t kept = read.lines.size();
    std::int64_t lastSeq = cursor.lastSeq;
    for (size_t i = 0; i < read.lines.size(); ++i) {
        const SyncLine &line = read.lines[i];
        if (isAhead(line.hlc)) {
            m_waiting[device] = std::max(m_waiting.value(device), line.hlc);
            if (kept == read.lines.size())
                report.warnings.append(aheadWarning(device, line.hlc));
            kept = std::min(kept, i);
            continue;
        }
        if (kept == read.lines.size())
            lastSeq = std::max(lastSeq, line.seq);
        batch.lines.push_back(line);
    }
    cursor.lastSeq = lastSeq;
    if (kept > 0) {
        const qsizetype start = kept > 1 ? read.lineEnds[kept - 2] : skip;
        cursor = {base + start, data.mid(start, lineChecksumChars), base + read.lineEnds[kept - 1], lastSeq};
    }
    if (lastSeq > 0)
        m_state.cursors[device][firstSeq] = cursor;
    // A bad or cut-short line (or an empty file) is read again only once the file changes.
    if (kept == read.lines.size() && read.stop != ReadStop::End) {
        failed(path, size,
               read.stop == ReadStop::Torn
                   ? QString()
                   : QStringLiteral("A file that another device wrote arrived damaged (%1 of %2); the changes after "
                                    "the damage come with that device's next snapshot.").arg(layout::segmentName(firstSeq), device),
               report);
    }
}

bool ContainerMirror::seenFailing(const QString &path, qint64 size, Report &report)
{
    // A file mended in place at the same size is seen after a while.
    const auto found = m_failed.constFind(path);
    if (found == m_failed.cend() || found->size != size || m_local.wallMs() - found->at >= failedRereadMs)
        return false;
    if (!found->warning.isEmpty())
        report.warnings.append(found->warning); // still bad: the status keeps saying so
    return true;
}

void ContainerMirror::failed(const QString &path, qint64 size, const QString &warning, Report &report)
{
    m_failed.insert(path, {size, m_local.wallMs(), warning});
    if (!warning.isEmpty())
        report.warnings.append(warning);
}

bool ContainerMirror::withinBudget(qint64 bytes, Report &report)
{
    // A cycle reads a bounded amount (the first file whatever its size); the rest comes next.
    if (m_filesRead > 0 && (m_filesRead >= maxFilesPerCycle || m_bytesRead + bytes > maxBytesPerCycle)) {
        report.more = true;
        return false;
    }
    ++m_filesRead;
    m_bytesRead += bytes;
    return true;
}

bool ContainerMirror::isAhead(const Hlc &hlc)
{
    return hlc.wallMs > m_local.wallMs() + HybridLogicalClock::maximumLead;
}

QString ContainerMirror::aheadWarning(const QString &device, const Hlc &hlc)
{
    const QString when = QDateTime::fromMSecsSinceEpoch(hlc.wallMs, Qt::UTC).toString(Qt::ISODate);
    return QStringLiteral("Changes from %1 are stamped %2, %3 ahead of this computer's clock; they wait until then. "
                          "One of the two clocks is wrong: set it right.")
        .arg(device, when, durationInWords(hlc.wallMs - m_local.wallMs()));
}

bool ContainerMirror::applyToLocal(const LocalRead &local, const QSet<QString> &touched,
                                   const std::vector<Revision> &revisions, bool placesChanged, Report &report)
{
    QSet<QString> localIds;
    for (const LocalRecord &record : local.records)
        localIds.insert(record.id);
    LocalPatch patch = patchFor(m_entity, m_state.shadow, touched, localIds);
    patch.placesChanged = placesChanged || !patch.upserts.empty() || !patch.removals.isEmpty();

    // The records as they will be, to rank them.
    QHash<QString, LocalRecord> after;
    for (const LocalRecord &record : local.records)
        after.insert(record.id, record);
    for (const QString &id : std::as_const(patch.removals))
        after.remove(id);
    QSet<QString> fresh;
    for (const LocalRecord &record : patch.upserts) {
        if (!after.contains(record.id))
            fresh.insert(record.id);
        after[record.id].id = record.id;
        after[record.id].fields = record.fields;
    }
    QHash<QString, int> rankChanges;
    if (patch.placesChanged) {
        std::vector<LocalRecord> list(after.cbegin(), after.cend());
        const QHash<QString, int> ranked = ranks(m_entity, m_state.shadow, list);
        for (auto it = ranked.cbegin(); it != ranked.cend(); ++it) {
            if (fresh.contains(it.key()) || after.value(it.key()).rank != it.value())
                rankChanges.insert(it.key(), it.value());
        }
    }
    for (LocalRecord &record : patch.upserts)
        record.rank = rankChanges.value(record.id, after.value(record.id).rank);
    if (patch.upserts.empty() && patch.removals.isEmpty() && rankChanges.isEmpty())
        return saveState(report, touched, revisions); // the places were right already: nothing to write

    auto applied = m_local.apply(patch, rankChanges, local.token);
    if (!applied || !applied.value()) {
        // Not applied: forget this merge and read everything again next time.
        m_loaded = false;
        if (!applied) {
            report.ok = false;
            report.error = applied.error().message;
        } else {
            report.retry = true;
        }
        return false;
    }
    m_state.localToken = *applied.value();
    return saveState(report, touched, revisions);
}

void ContainerMirror::upload(Report &report)
{
    const QString dir = ownDir();
    if (auto failure = publishDevice()) {
        report.ok = false;
        report.error = failure->message;
        return;
    }
    // Each batch goes out once, as a file of its own: a file-sync program ships a new small file
    // at once, where it holds back one that keeps changing, and a WebDAV upload carries only
    // what is new. A batch that failed goes again whole, with whatever joined it meanwhile.
    std::map<std::int64_t, QByteArray> pending; // segment → its contents
    for (const auto &[seq, line] : m_state.outbox)
        pending[line.segment] += line.bytes;
    for (const auto &[segment, bytes] : pending) {
        if (auto failure = m_transport.write(joined(dir, layout::segmentName(segment)), bytes)) {
            report.ok = false;
            report.error = failure->message;
            saveState(report);
            return;
        }
        std::erase_if(m_state.outbox, [&](const auto &entry) { return entry.second.segment == segment; });
        if (segment == m_state.active.firstSeq) {
            m_state.sealedSegments.push_back(segment);
            m_state.active = {m_state.identity.nextSeq, 0};
        }
        m_state.segmentBytes[segment] = bytes.size();
    }
    if (m_state.compactedAtMs == 0)
        m_state.compactedAtMs = m_local.wallMs();
    saveState(report);
}

// Taken while this clock ran fast: the snapshot's stamp is further ahead than a clock may run.
bool ContainerMirror::stampedAhead(const OwnSnapshot &snapshot) const
{
    const auto clock = layout::snapshotClock(snapshot.name);
    return clock && clock->wallMs > m_local.wallMs() + HybridLogicalClock::maximumLead;
}

bool ContainerMirror::snapshotDue() const
{
    if (m_snapshotDue || (!m_state.ownSnapshots.empty() && stampedAhead(m_state.ownSnapshots.back())))
        return true;
    const std::int64_t newestCovered = m_state.ownSnapshots.empty() ? 0 : m_state.ownSnapshots.back().seq;
    int uncovered = 0;
    qint64 bytes = 0;
    for (size_t i = 0; i < m_state.sealedSegments.size(); ++i) {
        const std::int64_t first = m_state.sealedSegments[i];
        const std::int64_t next = i + 1 < m_state.sealedSegments.size() ? m_state.sealedSegments[i + 1] : m_state.active.firstSeq;
        if (next - 1 > newestCovered) {
            ++uncovered;
            bytes += m_state.segmentBytes.count(first) ? m_state.segmentBytes.at(first) : m_limits.segmentBytes;
        }
    }
    // New lines as large as the state itself, too many files to read, or a day's changes: a
    // snapshot then lets a new device start from it, and lets old lines (with the texts of
    // deleted records) leave the target.
    const qint64 snapshotBytes = m_state.ownSnapshots.empty() ? 0 : m_state.ownSnapshots.back().bytes;
    return uncovered > 0
           && (uncovered > m_limits.sealedSegments || bytes >= std::max(m_limits.snapshotBytes, snapshotBytes)
               || m_local.wallMs() - m_state.compactedAtMs >= m_limits.snapshotAgeMs);
}

void ContainerMirror::compact(Report &report)
{
    if (!snapshotDue())
        return;
    // Tombstones past the horizon, and known here as long, leave the snapshot, and this
    // device's state once it is out.
    const std::int64_t wall = m_local.wallMs();
    const Hlc horizon = std::max(m_state.horizon, Hlc{wall - m_limits.tombstoneHorizonMs, 0});
    Snapshot snapshot{m_state.identity.device, m_state.identity.nextSeq - 1, m_local.now(), m_state.shadow, {}};
    snapshot.horizon = ownHorizon(m_state.contiguous);
    SyncState::Merged ripe = m_state.ripe;
    SyncState::Merged growing = m_state.growing;
    if (growing.atMs == 0 || wall - growing.atMs >= m_limits.tombstoneHorizonMs || wall < growing.atMs) {
        if (growing.atMs != 0 && wall >= growing.atMs)
            ripe = growing;
        growing = {wall, snapshot.horizon.lines};
    }
    const QStringList dropped = ripe.atMs == 0 ? QStringList() : snapshot.state.dropTombstones(horizon, ripe.lines);
    snapshot.horizon.before = horizon;
    const QString name = layout::snapshotName(snapshot.hlc);
    const QByteArray encoded = encodeSnapshot(snapshot);
    if (auto failure = m_transport.write(joined(ownDir(), name), encoded)) {
        report.ok = false;
        report.error = failure->message;
        return;
    }
    for (const QString &id : dropped)
        m_state.shadow.remove(id);
    m_state.horizon = horizon;
    m_state.ripe = ripe;
    m_state.growing = growing;
    m_snapshotDue = false;
    m_state.ownSnapshots.push_back({name, snapshot.seq, encoded.size()});
    m_state.compactedAtMs = m_local.wallMs();
    const CompactionPlan plan = planCompaction(m_state.sealedSegments, m_state.active.firstSeq, m_state.ownSnapshots);
    for (const std::int64_t segment : plan.deleteSegments) {
        if (m_transport.remove(joined(ownDir(), layout::segmentName(segment))))
            break; // try again at the next compaction
        std::erase(m_state.sealedSegments, segment);
        m_state.segmentBytes.erase(segment);
    }
    for (const QString &old : plan.deleteSnapshots) {
        if (m_transport.remove(joined(ownDir(), old)))
            break;
        std::erase_if(m_state.ownSnapshots, [&](const OwnSnapshot &own) { return own.name == old; });
    }
    // Those taken while this clock ran fast sort after this one, which holds all they held.
    for (auto it = m_state.ownSnapshots.begin(); it != m_state.ownSnapshots.end();) {
        if (it->name == name || !stampedAhead(*it) || m_transport.remove(joined(ownDir(), it->name)))
            ++it;
        else
            it = m_state.ownSnapshots.erase(it);
    }
    saveState(report, QSet<QString>(dropped.cbegin(), dropped.cend()));
}

} // namespace kestrova::sync
