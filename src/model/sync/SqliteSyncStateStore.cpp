#include "model/sync/SqliteSyncStateStore.h"

#include "model/sync/RegisterJson.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace kestrova::sync {

namespace {

constexpr const char *schema = R"(
CREATE TABLE IF NOT EXISTS sync_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS sync_outbox (seq INTEGER PRIMARY KEY, segment INTEGER NOT NULL, line TEXT NOT NULL,
                                        uploaded INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS sync_records (id TEXT PRIMARY KEY, registers TEXT NOT NULL, seqs NOT NULL DEFAULT '')
                                         WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS revisions (id TEXT NOT NULL, content TEXT NOT NULL, hlc TEXT NOT NULL, device TEXT NOT NULL,
                                      kept_at INTEGER NOT NULL, field TEXT NOT NULL DEFAULT 'content');
)";
// Revisions kept only lost contents before: the field they were is then "content".
constexpr const char *hasRevisionField = "SELECT count(*) FROM pragma_table_info('revisions') WHERE name = 'field'";
constexpr const char *addRevisionField = "ALTER TABLE revisions ADD COLUMN field TEXT NOT NULL DEFAULT 'content'";
// Earlier versions kept sync_records with a rowid and an index on the id beside it, so that
// writing one record changed two pages; keyed by its id alone, it changes one.
constexpr const char *recordsHaveRowid = "SELECT count(*) FROM pragma_table_list WHERE name = 'sync_records' AND wr = 0";
// The lines that carried each register's write came later: rows of earlier versions know none.
// Mostly one line carried them all, kept as a number (three bytes, where its text takes five).
constexpr const char *hasRecordSeqs = "SELECT count(*) FROM pragma_table_info('sync_records') WHERE name = 'seqs'";
constexpr const char *addRecordSeqs = "ALTER TABLE sync_records ADD COLUMN seqs NOT NULL DEFAULT ''";
constexpr const char *keyRecordsById = R"(
CREATE TABLE sync_records_by_id (id TEXT PRIMARY KEY, registers TEXT NOT NULL) WITHOUT ROWID;
INSERT INTO sync_records_by_id (id, registers) SELECT id, registers FROM sync_records ORDER BY id;
DROP TABLE sync_records;
ALTER TABLE sync_records_by_id RENAME TO sync_records;
)";

SyncError failed(const StoreError &error)
{
    return SyncError{error.message};
}

// One row per record: its registers as [[field, value, hlc, device], …], one JSON text, and the
// lines that carried them as [seq, …] (empty when none is known). Returns how many registers
// the row holds.
qsizetype mergeRegisters(ReplicaState &shadow, const QString &id, const QByteArray &json, const QByteArray &seqsText,
                         TextPool &pool)
{
    std::vector<std::int64_t> seqs;
    const auto readSeqs = [&](size_t registers) {
        qsizetype at = 0;
        seqs = readSeqsJson(seqsText, at, registers).value_or(std::vector<std::int64_t>());
    };
    const auto seqOf = [&](qsizetype index) { return size_t(index) < seqs.size() ? seqs[size_t(index)] : 0; };
    qsizetype position = 0;
    if (const auto registers = readRegistersJson(json, position, pool); registers && position == json.size()) {
        readSeqs(registers->size());
        for (qsizetype i = 0; i < qsizetype(registers->size()); ++i) {
            const RawRegister &reg = (*registers)[size_t(i)];
            if (const auto hlc = Hlc::fromText(reg.hlc))
                shadow.merge(id, reg.field, reg.value, {*hlc, reg.device}, seqOf(i));
        }
        return qsizetype(registers->size());
    }
    const QJsonArray all = QJsonDocument::fromJson(json).array();
    readSeqs(size_t(all.size()));
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QJsonArray reg = all.at(i).toArray();
        const auto hlc = Hlc::fromText(reg.at(2).toString());
        if (reg.size() == 4 && hlc)
            shadow.merge(id, reg.at(0).toString(), reg.at(1), {*hlc, reg.at(3).toString()}, seqOf(i));
    }
    return all.size();
}

// Lines waiting to go out are kept in the state's own row while they are few and small, so
// that numbering a recording's line and marking it sent each change one page; more go to
// sync_outbox, a row each.
constexpr qsizetype inlineOutboxBytes = 2048;

bool keptInline(const std::map<std::int64_t, OutboxLine> &outbox)
{
    qsizetype bytes = 0;
    for (const auto &[seq, line] : outbox)
        bytes += line.bytes.size();
    return bytes <= inlineOutboxBytes;
}

const QString stateKey = QStringLiteral("state");
// What the tombstones dropped so far were, a row that only a compaction changes.
const QString tombstonesKey = QStringLiteral("tombstones");

QJsonValue linesJson(const QMap<QString, std::int64_t> &lines)
{
    QJsonObject object;
    for (auto it = lines.cbegin(); it != lines.cend(); ++it)
        object.insert(it.key(), static_cast<qint64>(it.value()));
    return object;
}

QMap<QString, std::int64_t> linesOf(const QJsonValue &value)
{
    QMap<QString, std::int64_t> lines;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        lines.insert(it.key(), it.value().toInteger());
    return lines;
}

QByteArray tombstonesRowOf(const SyncState &state)
{
    if (state.horizon.isNull() && state.ripe.atMs == 0 && state.growing.atMs == 0)
        return {};
    const QJsonObject row{{QStringLiteral("horizon"), state.horizon.toText()},
                          {QStringLiteral("ripe"), QJsonArray{static_cast<qint64>(state.ripe.atMs), linesJson(state.ripe.lines)}},
                          {QStringLiteral("growing"), QJsonArray{static_cast<qint64>(state.growing.atMs), linesJson(state.growing.lines)}}};
    return QJsonDocument(row).toJson(QJsonDocument::Compact);
}

void readTombstonesRow(const QByteArray &json, SyncState &state)
{
    const QJsonObject row = QJsonDocument::fromJson(json).object();
    state.horizon = Hlc::fromText(row.value(QStringLiteral("horizon")).toString()).value_or(Hlc{});
    const QJsonArray ripe = row.value(QStringLiteral("ripe")).toArray();
    const QJsonArray growing = row.value(QStringLiteral("growing")).toArray();
    state.ripe = {ripe.at(0).toInteger(), linesOf(ripe.at(1))};
    state.growing = {growing.at(0).toInteger(), linesOf(growing.at(1))};
}
const QString devicePrefix = QStringLiteral("device ");

// This device's segments on the target, in a few bytes each: every export adds one until the
// next snapshot, and as a JSON list with a map of sizes they soon filled more than a page of
// the state's row. "<step from the previous first seq>:<size on the target>" for each sealed
// segment in order ("<step>" alone while its size is unknown), then "=<first>:<size>" for a
// size kept of a segment not sealed.
QString segmentsText(const SyncState &state)
{
    QString text;
    std::int64_t previous = 0;
    for (const std::int64_t first : state.sealedSegments) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QString::number(first - previous);
        previous = first;
        if (const auto bytes = state.segmentBytes.find(first); bytes != state.segmentBytes.end())
            text += QLatin1Char(':') + QString::number(bytes->second);
    }
    for (const auto &[first, bytes] : state.segmentBytes) {
        if (std::find(state.sealedSegments.cbegin(), state.sealedSegments.cend(), first) == state.sealedSegments.cend())
            text += QStringLiteral(" =%1:%2").arg(first).arg(bytes);
    }
    return text;
}

void readSegmentsText(const QString &text, SyncState &state)
{
    std::int64_t previous = 0;
    for (const QStringView entry : QStringView(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        const QStringView number = colon < 0 ? entry : entry.first(colon);
        const bool sized = colon >= 0;
        const qint64 bytes = sized ? entry.mid(colon + 1).toLongLong() : 0;
        if (number.startsWith(QLatin1Char('='))) {
            if (sized)
                state.segmentBytes[number.mid(1).toLongLong()] = bytes;
            continue;
        }
        previous += number.toLongLong();
        state.sealedSegments.push_back(previous);
        if (sized)
            state.segmentBytes[previous] = bytes;
    }
}

QJsonObject metaOf(const SyncState &state, bool outboxInline)
{
    QJsonArray snapshots;
    for (const OwnSnapshot &own : state.ownSnapshots)
        snapshots.append(QJsonArray{own.name, static_cast<qint64>(own.seq), own.bytes});
    QJsonObject meta{{QStringLiteral("device"), state.identity.device},
                     {QStringLiteral("nonce"), state.identity.nonce},
                     {QStringLiteral("machine"), state.identity.machine},
                     {QStringLiteral("nextSeq"), static_cast<qint64>(state.identity.nextSeq)},
                     {QStringLiteral("bootstrapped"), state.bootstrapped},
                     {QStringLiteral("publishedDevice"), state.publishedDevice},
                     {QStringLiteral("localToken"), state.localToken},
                     {QStringLiteral("active"), QJsonArray{static_cast<qint64>(state.active.firstSeq), state.active.size}},
                     {QStringLiteral("segments"), segmentsText(state)},
                     {QStringLiteral("compactedAt"), state.compactedAtMs},
                     {QStringLiteral("snapshots"), snapshots}};
    if (state.behindSinceMs)
        meta.insert(QStringLiteral("behindSince"), static_cast<qint64>(*state.behindSinceMs));
    if (!state.restamps.empty()) {
        QJsonArray restamps;
        for (const auto &[old, renewed] : state.restamps)
            restamps.append(QJsonArray{old.toText(), renewed.toText()});
        meta.insert(QStringLiteral("restamps"), restamps);
    }
    if (outboxInline && !state.outbox.empty()) {
        QJsonArray outbox;
        for (const auto &[seq, line] : state.outbox)
            outbox.append(QJsonArray{static_cast<qint64>(seq), static_cast<qint64>(line.segment), QString::fromUtf8(line.bytes)});
        meta.insert(QStringLiteral("outbox"), outbox);
    }
    return meta;
}

// What was read of each other device, a row each: a cycle that reads one device rewrites its row only.
std::map<QString, QByteArray> deviceRowsOf(const SyncState &state)
{
    QSet<QString> devices;
    for (auto it = state.cursors.cbegin(); it != state.cursors.cend(); ++it)
        devices.insert(it.key());
    for (auto it = state.appliedSnapshots.cbegin(); it != state.appliedSnapshots.cend(); ++it)
        devices.insert(it.key());
    for (auto it = state.contiguous.cbegin(); it != state.contiguous.cend(); ++it)
        devices.insert(it.key());
    for (auto it = state.declared.cbegin(); it != state.declared.cend(); ++it)
        devices.insert(it.key());
    std::map<QString, QByteArray> rows;
    for (const QString &device : std::as_const(devices)) {
        QJsonObject segments;
        const auto cursors = state.cursors.value(device);
        for (auto it = cursors.cbegin(); it != cursors.cend(); ++it) {
            segments.insert(QString::number(it.key()), QJsonArray{it->lineStart, QString::fromLatin1(it->lineChecksum),
                                                                  it->end, static_cast<qint64>(it->lastSeq)});
        }
        QJsonObject row{{QStringLiteral("cursors"), segments}};
        if (state.appliedSnapshots.contains(device))
            row.insert(QStringLiteral("applied"), state.appliedSnapshots.value(device));
        if (state.contiguous.contains(device))
            row.insert(QStringLiteral("contiguous"), static_cast<qint64>(state.contiguous.value(device)));
        if (const auto declared = state.declared.constFind(device); declared != state.declared.cend())
            row.insert(QStringLiteral("dropped"), QJsonArray{declared->before.toText(), linesJson(declared->lines)});
        rows.emplace(device, QJsonDocument(row).toJson(QJsonDocument::Compact));
    }
    return rows;
}

void readCursors(const QJsonObject &segments, QMap<std::int64_t, SegmentCursor> &into)
{
    for (auto it = segments.begin(); it != segments.end(); ++it) {
        const QJsonArray c = it.value().toArray();
        into[it.key().toLongLong()] = {c.at(0).toInteger(), c.at(1).toString().toLatin1(), c.at(2).toInteger(),
                                       c.at(3).toInteger()};
    }
}

void readDeviceRow(const QString &device, const QJsonObject &row, SyncState &state)
{
    QMap<std::int64_t, SegmentCursor> cursors;
    readCursors(row.value(QStringLiteral("cursors")).toObject(), cursors);
    if (!cursors.isEmpty())
        state.cursors.insert(device, cursors);
    if (row.contains(QStringLiteral("applied")))
        state.appliedSnapshots.insert(device, row.value(QStringLiteral("applied")).toString());
    if (row.contains(QStringLiteral("contiguous")))
        state.contiguous.insert(device, row.value(QStringLiteral("contiguous")).toInteger());
    const QJsonArray dropped = row.value(QStringLiteral("dropped")).toArray();
    if (const auto before = Hlc::fromText(dropped.at(0).toString()))
        state.declared.insert(device, TombstoneHorizon{*before, linesOf(dropped.at(1))});
}

SyncState stateOf(const QJsonObject &meta)
{
    SyncState state;
    state.identity = {meta.value(QStringLiteral("device")).toString(), meta.value(QStringLiteral("nonce")).toString(),
                      meta.value(QStringLiteral("machine")).toString(), meta.value(QStringLiteral("nextSeq")).toInteger(1)};
    state.bootstrapped = meta.value(QStringLiteral("bootstrapped")).toBool();
    state.publishedDevice = meta.value(QStringLiteral("publishedDevice")).toBool();
    state.localToken = meta.value(QStringLiteral("localToken")).toInteger();
    const QJsonArray active = meta.value(QStringLiteral("active")).toArray();
    state.active = {active.at(0).toInteger(1), active.at(1).toInteger()};
    readSegmentsText(meta.value(QStringLiteral("segments")).toString(), state);
    // Earlier versions kept the segments as a list and a map of sizes.
    for (const QJsonValue &first : meta.value(QStringLiteral("sealed")).toArray())
        state.sealedSegments.push_back(first.toInteger());
    for (const QJsonValue &own : meta.value(QStringLiteral("snapshots")).toArray())
        state.ownSnapshots.push_back({own.toArray().at(0).toString(), own.toArray().at(1).toInteger(),
                                      own.toArray().at(2).toInteger()});
    const QJsonObject segmentBytes = meta.value(QStringLiteral("segmentBytes")).toObject();
    for (auto it = segmentBytes.begin(); it != segmentBytes.end(); ++it)
        state.segmentBytes[it.key().toLongLong()] = it.value().toInteger();
    state.compactedAtMs = meta.value(QStringLiteral("compactedAt")).toInteger();
    for (const QJsonValue &entry : meta.value(QStringLiteral("outbox")).toArray()) {
        const QJsonArray line = entry.toArray();
        const std::int64_t seq = line.at(0).toInteger();
        state.outbox[seq] = {seq, line.at(1).toInteger(), line.at(2).toString().toUtf8()};
    }
    if (meta.contains(QStringLiteral("behindSince")))
        state.behindSinceMs = meta.value(QStringLiteral("behindSince")).toInteger();
    for (const QJsonValue &entry : meta.value(QStringLiteral("restamps")).toArray()) {
        const auto old = Hlc::fromText(entry.toArray().at(0).toString());
        const auto renewed = Hlc::fromText(entry.toArray().at(1).toString());
        if (old && renewed)
            state.restamps.emplace(*old, *renewed);
    }
    // Earlier versions kept what was read of other devices in this row too.
    const QJsonObject cursors = meta.value(QStringLiteral("cursors")).toObject();
    for (auto device = cursors.begin(); device != cursors.end(); ++device)
        readCursors(device.value().toObject(), state.cursors[device.key()]);
    const QJsonObject applied = meta.value(QStringLiteral("applied")).toObject();
    for (auto it = applied.begin(); it != applied.end(); ++it)
        state.appliedSnapshots.insert(it.key(), it.value().toString());
    const QJsonObject contiguous = meta.value(QStringLiteral("contiguous")).toObject();
    for (auto it = contiguous.begin(); it != contiguous.end(); ++it)
        state.contiguous.insert(it.key(), it.value().toInteger());
    return state;
}

} // namespace

SqliteSyncStateStore::SqliteSyncStateStore(sqlite::Connection &connection)
    : m_connection(connection)
{
}

SyncFailure SqliteSyncStateStore::addColumnIfMissing(const char *hasColumn, const char *addColumn)
{
    auto has = m_connection.integer(hasColumn);
    if (!has)
        return failed(has.error());
    if (has.value() != 0)
        return std::nullopt;
    if (auto error = m_connection.exec(addColumn))
        return failed(*error);
    return std::nullopt;
}

SyncFailure SqliteSyncStateStore::ensureTables()
{
    if (m_ready)
        return std::nullopt;
    if (auto error = m_connection.exec(schema))
        return failed(*error);
    if (auto error = addColumnIfMissing(hasRevisionField, addRevisionField))
        return error;
    auto withRowid = m_connection.integer(recordsHaveRowid);
    if (!withRowid)
        return failed(withRowid.error());
    if (withRowid.value() != 0) {
        auto transaction = sqlite::Transaction::begin(m_connection);
        if (!transaction)
            return failed(transaction.error());
        if (auto error = m_connection.exec(keyRecordsById))
            return failed(*error);
        if (auto error = transaction.value()->commit())
            return failed(*error);
    }
    if (auto error = addColumnIfMissing(hasRecordSeqs, addRecordSeqs))
        return error;
    m_ready = true;
    return std::nullopt;
}

SyncResult<std::optional<SyncState>> SqliteSyncStateStore::load()
{
    if (auto failure = ensureTables())
        return *failure;
    sqlite::ReadTransaction snapshot(m_connection);
    auto meta = storedState();
    if (!meta)
        return meta.error();
    if (!meta.value())
        return std::optional<SyncState>();
    SyncState state = stateOf(*meta.value());
    // A row of an earlier version, with other devices in it or the segments as a list, is
    // written again.
    const bool olderRow = meta.value()->contains(QStringLiteral("cursors")) || meta.value()->contains(QStringLiteral("sealed"))
                          || meta.value()->contains(QStringLiteral("segmentBytes"));
    if (auto failure = loadDevices(state))
        return *failure;
    if (auto failure = loadOutbox(state))
        return *failure;
    auto tombstones = m_connection.prepare("SELECT value FROM sync_meta WHERE key = 'tombstones'");
    if (!tombstones)
        return failed(tombstones.error());
    auto row = tombstones.value().step();
    if (!row)
        return failed(row.error());
    if (row.value())
        readTombstonesRow(tombstones.value().text(0).toUtf8(), state);
    m_savedTombstones = tombstonesRowOf(state);
    m_savedMeta = olderRow ? QByteArray() : QJsonDocument(metaOf(state, keptInline(state.outbox))).toJson(QJsonDocument::Compact);
    m_savedDevices = olderRow ? std::map<QString, QByteArray>() : deviceRowsOf(state);
    m_rewrite.clear();
    if (auto failure = loadRecords(state))
        return *failure;
    return std::optional<SyncState>(std::move(state));
}

SyncFailure SqliteSyncStateStore::loadDevices(SyncState &state)
{
    auto rows = m_connection.prepare("SELECT key, value FROM sync_meta WHERE key > 'device ' AND key < 'device!'");
    if (!rows)
        return failed(rows.error());
    for (;;) {
        auto next = rows.value().step();
        if (!next)
            return failed(next.error());
        if (!next.value())
            return std::nullopt;
        const QString device = rows.value().text(0).mid(devicePrefix.size());
        state.cursors.remove(device);
        readDeviceRow(device, QJsonDocument::fromJson(rows.value().text(1).toUtf8()).object(), state);
    }
}

SyncFailure SqliteSyncStateStore::loadOutbox(SyncState &state)
{
    m_savedOutbox.clear();
    m_outboxKnown = true;
    auto outbox = m_connection.prepare("SELECT seq, segment, line, uploaded FROM sync_outbox ORDER BY seq");
    if (!outbox)
        return failed(outbox.error());
    for (;;) {
        auto next = outbox.value().step();
        if (!next)
            return failed(next.error());
        if (!next.value())
            return std::nullopt;
        const std::int64_t seq = outbox.value().integer(0);
        const std::int64_t segment = outbox.value().integer(1);
        // Earlier versions kept the uploaded lines of sealed segments here: they are on the target.
        if (outbox.value().integer(3) != 0 && segment != state.active.firstSeq) {
            m_outboxKnown = false; // the next save clears them
            continue;
        }
        state.outbox[seq] = {seq, segment, outbox.value().text(2).toUtf8()};
        m_savedOutbox.emplace(seq, qHash(state.outbox[seq].bytes, size_t(segment)));
    }
}

SyncFailure SqliteSyncStateStore::loadRecords(SyncState &state)
{
    auto shadow = m_connection.prepare("SELECT id, registers, seqs FROM sync_records");
    TextPool pool;
    if (!shadow)
        return failed(shadow.error());
    for (;;) {
        auto next = shadow.value().step();
        if (!next)
            return failed(next.error());
        if (!next.value())
            return std::nullopt;
        const QString id = shadow.value().text(0);
        const qsizetype stored =
            mergeRegisters(state.shadow, id, shadow.value().text(1).toUtf8(), shadow.value().text(2).toUtf8(), pool);
        const RecordFields *kept = state.shadow.record(id);
        if (kept && qsizetype(kept->size()) < stored)
            m_rewrite.insert(id); // rows of earlier versions kept the values of deleted records
    }
}

SyncFailure SqliteSyncStateStore::save(const SyncState &state, const QSet<QString> &dirtyIds,
                                       const std::vector<Revision> &revisions)
{
    if (auto failure = ensureTables())
        return failure;
    const bool outboxInline = keptInline(state.outbox);
    QByteArray meta = QJsonDocument(metaOf(state, outboxInline)).toJson(QJsonDocument::Compact);
    std::map<QString, QByteArray> devices = deviceRowsOf(state);
    std::map<std::int64_t, size_t> outbox;
    for (const auto &[seq, line] : state.outbox) {
        if (!outboxInline)
            outbox.emplace(seq, qHash(line.bytes, size_t(line.segment)));
    }
    QByteArray tombstones = tombstonesRowOf(state);
    // Nothing new: nothing written (an idle cycle costs no disk).
    if (m_outboxKnown && meta == m_savedMeta && devices == m_savedDevices && outbox == m_savedOutbox
        && tombstones == m_savedTombstones && dirtyIds.isEmpty() && revisions.empty() && m_rewrite.isEmpty())
        return std::nullopt;
    auto transaction = sqlite::Transaction::begin(m_connection);
    if (!transaction)
        return failed(transaction.error());
    if (auto failure = saveDevices(devices))
        return failure;
    if (meta != m_savedMeta) {
        if (auto failure = saveMeta(stateKey, meta))
            return failure;
    }
    if (tombstones != m_savedTombstones) {
        if (auto failure = saveMeta(tombstonesKey, tombstones))
            return failure;
    }
    if (auto failure = saveOutbox(state, outbox))
        return failure;
    if (auto failure = saveRecords(state, dirtyIds + m_rewrite))
        return failure;
    if (auto failure = saveRevisions(revisions))
        return failure;
    if (auto error = transaction.value()->commit())
        return failed(*error);
    m_savedMeta = std::move(meta);
    m_savedTombstones = std::move(tombstones);
    m_savedDevices = std::move(devices);
    m_savedOutbox = std::move(outbox);
    m_outboxKnown = true;
    m_rewrite.clear();
    return std::nullopt;
}

SyncFailure SqliteSyncStateStore::saveMeta(const QString &key, const QByteArray &value)
{
    // Changed in place: a replaced row would take a new rowid and rewrite the key's index too.
    for (const char *sql : {"UPDATE sync_meta SET value = ?2 WHERE key = ?1", "INSERT INTO sync_meta (key, value) VALUES (?1, ?2)"}) {
        auto write = m_connection.cached(sql);
        if (!write)
            return failed(write.error());
        write.value()->bind(1, key);
        write.value()->bindUtf8(2, value);
        auto error = write.value()->run();
        write.value()->reset();
        if (error)
            return failed(*error);
        if (m_connection.changes() > 0)
            return std::nullopt;
    }
    return std::nullopt;
}

SyncFailure SqliteSyncStateStore::saveDevices(const std::map<QString, QByteArray> &devices)
{
    if (m_savedMeta.isEmpty()) {
        // Before the first save, or after loading an earlier version's row: every row anew.
        if (auto error = m_connection.exec("DELETE FROM sync_meta WHERE key > 'device ' AND key < 'device!'"))
            return failed(*error);
    }
    const std::map<QString, QByteArray> saved = m_savedMeta.isEmpty() ? std::map<QString, QByteArray>() : m_savedDevices;
    auto remove = m_connection.cached("DELETE FROM sync_meta WHERE key = ?1");
    if (!remove)
        return failed(remove.error());
    for (const auto &[device, row] : saved) {
        if (devices.count(device) != 0)
            continue;
        remove.value()->bind(1, devicePrefix + device);
        auto error = remove.value()->run();
        remove.value()->reset();
        if (error)
            return failed(*error);
    }
    for (const auto &[device, row] : devices) {
        const auto known = saved.find(device);
        if (known != saved.end() && known->second == row)
            continue;
        if (auto failure = saveMeta(devicePrefix + device, row))
            return failure;
    }
    return std::nullopt;
}

SyncFailure SqliteSyncStateStore::saveRecords(const SyncState &state, const QSet<QString> &written)
{
    auto keep = m_connection.cached("INSERT OR REPLACE INTO sync_records (id, registers, seqs) VALUES (?1, ?2, ?3)");
    if (!keep)
        return failed(keep.error());
    auto drop = m_connection.cached("DELETE FROM sync_records WHERE id = ?1");
    if (!drop)
        return failed(drop.error());
    QStringList ids(written.cbegin(), written.cend());
    ids.sort(); // rows in key order: a bootstrap's ten thousand inserts append to the table
    for (const QString &id : std::as_const(ids)) {
        const RecordFields *fields = state.shadow.record(id);
        sqlite::Statement &write = fields ? *keep.value() : *drop.value(); // an old tombstone was dropped
        write.bind(1, id);
        if (fields) {
            write.bindUtf8(2, registersJson(*fields));
            const QByteArray seqs = seqsJson(*fields);
            bool one = false;
            const qint64 seq = seqs.toLongLong(&one);
            if (one)
                write.bind(3, seq);
            else
                write.bindUtf8(3, seqs);
        }
        auto error = write.run();
        write.reset();
        if (error)
            return failed(*error);
    }
    return std::nullopt;
}

SyncFailure SqliteSyncStateStore::saveRevisions(const std::vector<Revision> &revisions)
{
    auto revision = m_connection.cached("INSERT INTO revisions (id, content, hlc, device, kept_at, field) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    if (!revision)
        return failed(revision.error());
    for (const Revision &kept : revisions) {
        revision.value()->bind(1, kept.id);
        revision.value()->bind(2, kept.value);
        revision.value()->bind(3, kept.stamp.hlc.toText());
        revision.value()->bind(4, kept.stamp.device);
        revision.value()->bind(5, QDateTime::currentMSecsSinceEpoch());
        revision.value()->bind(6, kept.field);
        if (auto error = revision.value()->run())
            return failed(*error);
        revision.value()->reset();
    }
    return std::nullopt;
}

SyncFailure SqliteSyncStateStore::saveOutbox(const SyncState &state, const std::map<std::int64_t, size_t> &outbox)
{
    // Only the rows that changed: lines leave once their segment is on the target, new ones come.
    if (!m_outboxKnown) {
        if (auto error = m_connection.exec("DELETE FROM sync_outbox"))
            return failed(*error);
    }
    const std::map<std::int64_t, size_t> saved = m_outboxKnown ? m_savedOutbox : std::map<std::int64_t, size_t>{};
    auto remove = m_connection.cached("DELETE FROM sync_outbox WHERE seq = ?1");
    auto insert = m_connection.cached("INSERT OR REPLACE INTO sync_outbox (seq, segment, line, uploaded) VALUES (?1, ?2, ?3, 0)");
    if (!remove)
        return failed(remove.error());
    if (!insert)
        return failed(insert.error());
    for (const auto &[seq, hash] : saved) {
        if (outbox.count(seq) != 0)
            continue;
        remove.value()->bind(1, seq);
        if (auto error = remove.value()->run())
            return failed(*error);
        remove.value()->reset();
    }
    for (const auto &[seq, hash] : outbox) {
        const auto known = saved.find(seq);
        if (known != saved.end() && known->second == hash)
            continue;
        const OutboxLine &line = state.outbox.at(seq);
        insert.value()->bind(1, seq);
        insert.value()->bind(2, line.segment);
        insert.value()->bind(3, QString::fromUtf8(line.bytes));
        if (auto error = insert.value()->run())
            return failed(*error);
        insert.value()->reset();
    }
    return std::nullopt;
}

SyncResult<std::optional<qint64>> SqliteSyncStateStore::exportedToken()
{
    if (auto failure = ensureTables())
        return *failure;
    auto stored = storedState();
    if (!stored)
        return stored.error();
    if (!stored.value())
        return std::optional<qint64>();
    return std::optional<qint64>(stored.value()->value(QStringLiteral("localToken")).toInteger());
}

SyncResult<std::optional<QJsonObject>> SqliteSyncStateStore::storedState()
{
    auto meta = m_connection.prepare("SELECT value FROM sync_meta WHERE key = 'state'");
    if (!meta)
        return failed(meta.error());
    auto row = meta.value().step();
    if (!row)
        return failed(row.error());
    if (!row.value())
        return std::optional<QJsonObject>();
    return std::optional<QJsonObject>(QJsonDocument::fromJson(meta.value().text(0).toUtf8()).object());
}

SyncResult<std::vector<Revision>> SqliteSyncStateStore::revisions()
{
    if (auto failure = ensureTables())
        return *failure;
    auto select = m_connection.prepare("SELECT id, content, hlc, device, field FROM revisions ORDER BY rowid DESC");
    if (!select)
        return failed(select.error());
    std::vector<Revision> kept;
    for (;;) {
        auto next = select.value().step();
        if (!next)
            return failed(next.error());
        if (!next.value())
            break;
        kept.push_back({select.value().text(0), select.value().text(1),
                        {Hlc::fromText(select.value().text(2)).value_or(Hlc{}), select.value().text(3)},
                        select.value().text(4)});
    }
    return kept;
}

} // namespace kestrova::sync
