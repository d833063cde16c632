#include "model/sync/SqliteSyncStateStore.h"

#include "model/sync/RegisterJson.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kestrova::sync {

namespace {

constexpr const char *schema = R"(
CREATE TABLE IF NOT EXISTS sync_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS sync_outbox (seq INTEGER PRIMARY KEY, segment INTEGER NOT NULL, line TEXT NOT NULL,
                                        uploaded INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS sync_records (id TEXT PRIMARY KEY, registers TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS revisions (id TEXT NOT NULL, content TEXT NOT NULL, hlc TEXT NOT NULL, device TEXT NOT NULL,
                                      kept_at INTEGER NOT NULL, field TEXT NOT NULL DEFAULT 'content');
)";
// Revisions kept only lost contents before: the field they were is then "content".
constexpr const char *hasRevisionField = "SELECT count(*) FROM pragma_table_info('revisions') WHERE name = 'field'";
constexpr const char *addRevisionField = "ALTER TABLE revisions ADD COLUMN field TEXT NOT NULL DEFAULT 'content'";

SyncError failed(const StoreError &error)
{
    return SyncError{error.message};
}

// One row per record: its registers as [[field, value, hlc, device], …], one JSON text. Returns
// how many registers the row holds.
qsizetype mergeRegisters(ReplicaState &shadow, const QString &id, const QByteArray &json, TextPool &pool)
{
    qsizetype position = 0;
    if (const auto registers = readRegistersJson(json, position, pool); registers && position == json.size()) {
        for (const RawRegister &reg : *registers) {
            if (const auto hlc = Hlc::fromText(reg.hlc))
                shadow.merge(id, reg.field, reg.value, {*hlc, reg.device});
        }
        return qsizetype(registers->size());
    }
    const QJsonArray all = QJsonDocument::fromJson(json).array();
    for (const QJsonValue &entry : all) {
        const QJsonArray reg = entry.toArray();
        const auto hlc = Hlc::fromText(reg.at(2).toString());
        if (reg.size() == 4 && hlc)
            shadow.merge(id, reg.at(0).toString(), reg.at(1), {*hlc, reg.at(3).toString()});
    }
    return all.size();
}

QJsonObject metaOf(const SyncState &state)
{
    QJsonArray sealed;
    for (const std::int64_t first : state.sealedSegments)
        sealed.append(static_cast<qint64>(first));
    QJsonArray snapshots;
    for (const OwnSnapshot &own : state.ownSnapshots)
        snapshots.append(QJsonArray{own.name, static_cast<qint64>(own.seq), own.bytes});
    QJsonObject segmentBytes;
    for (const auto &[first, bytes] : state.segmentBytes)
        segmentBytes.insert(QString::number(first), bytes);
    QJsonObject cursors;
    for (auto device = state.cursors.cbegin(); device != state.cursors.cend(); ++device) {
        QJsonObject segments;
        for (auto it = device.value().cbegin(); it != device.value().cend(); ++it) {
            segments.insert(QString::number(it.key()), QJsonArray{it->lineStart, QString::fromLatin1(it->lineChecksum),
                                                                  it->end, static_cast<qint64>(it->lastSeq)});
        }
        cursors.insert(device.key(), segments);
    }
    QJsonObject applied;
    for (auto it = state.appliedSnapshots.cbegin(); it != state.appliedSnapshots.cend(); ++it)
        applied.insert(it.key(), it.value());
    QJsonObject contiguous;
    for (auto it = state.contiguous.cbegin(); it != state.contiguous.cend(); ++it)
        contiguous.insert(it.key(), static_cast<qint64>(it.value()));
    return {{QStringLiteral("device"), state.identity.device},
            {QStringLiteral("nonce"), state.identity.nonce},
            {QStringLiteral("machine"), state.identity.machine},
            {QStringLiteral("nextSeq"), static_cast<qint64>(state.identity.nextSeq)},
            {QStringLiteral("bootstrapped"), state.bootstrapped},
            {QStringLiteral("publishedDevice"), state.publishedDevice},
            {QStringLiteral("localToken"), state.localToken},
            {QStringLiteral("active"), QJsonArray{static_cast<qint64>(state.active.firstSeq), state.active.size}},
            {QStringLiteral("sealed"), sealed},
            {QStringLiteral("segmentBytes"), segmentBytes},
            {QStringLiteral("compactedAt"), state.compactedAtMs},
            {QStringLiteral("snapshots"), snapshots},
            {QStringLiteral("cursors"), cursors},
            {QStringLiteral("applied"), applied},
            {QStringLiteral("contiguous"), contiguous}};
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
    for (const QJsonValue &first : meta.value(QStringLiteral("sealed")).toArray())
        state.sealedSegments.push_back(first.toInteger());
    for (const QJsonValue &own : meta.value(QStringLiteral("snapshots")).toArray())
        state.ownSnapshots.push_back({own.toArray().at(0).toString(), own.toArray().at(1).toInteger(),
                                      own.toArray().at(2).toInteger()});
    const QJsonObject segmentBytes = meta.value(QStringLiteral("segmentBytes")).toObject();
    for (auto it = segmentBytes.begin(); it != segmentBytes.end(); ++it)
        state.segmentBytes[it.key().toLongLong()] = it.value().toInteger();
    state.compactedAtMs = meta.value(QStringLiteral("compactedAt")).toInteger();
    const QJsonObject cursors = meta.value(QStringLiteral("cursors")).toObject();
    for (auto device = cursors.begin(); device != cursors.end(); ++device) {
        const QJsonObject segments = device.value().toObject();
        for (auto it = segments.begin(); it != segments.end(); ++it) {
            const QJsonArray c = it.value().toArray();
            state.cursors[device.key()][it.key().toLongLong()] = {c.at(0).toInteger(), c.at(1).toString().toLatin1(),
                                                                 c.at(2).toInteger(), c.at(3).toInteger()};
        }
    }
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

SyncFailure SqliteSyncStateStore::ensureTables()
{
    if (m_ready)
        return std::nullopt;
    if (auto error = m_connection.exec(schema))
        return failed(*error);
    auto hasField = m_connection.integer(hasRevisionField);
    if (!hasField)
        return failed(hasField.error());
    if (hasField.value() == 0) {
        if (auto error = m_connection.exec(addRevisionField))
            return failed(*error);
    }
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

    auto outbox = m_connection.prepare("SELECT seq, segment, line, uploaded FROM sync_outbox ORDER BY seq");
    if (!outbox)
        return failed(outbox.error());
    for (;;) {
        auto next = outbox.value().step();
        if (!next)
            return failed(next.error());
        if (!next.value())
            break;
        const std::int64_t seq = outbox.value().integer(0);
        const std::int64_t segment = outbox.value().integer(1);
        // Earlier versions kept the uploaded lines of sealed segments here: they are on the target.
        if (outbox.value().integer(3) != 0 && segment != state.active.firstSeq)
            continue;
        state.outbox[seq] = {seq, segment, outbox.value().text(2).toUtf8()};
    }
    m_savedMeta = QJsonDocument(metaOf(state)).toJson(QJsonDocument::Compact);
    m_savedOutbox.clear();
    for (const auto &[seq, line] : state.outbox)
        m_savedOutbox.emplace(seq, qHash(line.bytes, size_t(line.segment)));
    m_outboxKnown = false; // rows skipped above are still in the table
    m_rewrite.clear();
    auto shadow = m_connection.prepare("SELECT id, registers FROM sync_records");
    TextPool pool;
    if (!shadow)
        return failed(shadow.error());
    for (;;) {
        auto next = shadow.value().step();
        if (!next)
            return failed(next.error());
        if (!next.value())
            break;
        const QString id = shadow.value().text(0);
        const qsizetype stored = mergeRegisters(state.shadow, id, shadow.value().text(1).toUtf8(), pool);
        const RecordFields *kept = state.shadow.record(id);
        if (kept && qsizetype(kept->size()) < stored)
            m_rewrite.insert(id); // rows of earlier versions kept the values of deleted records
    }
    return std::optional<SyncState>(std::move(state));
}

SyncFailure SqliteSyncStateStore::save(const SyncState &state, const QSet<QString> &dirtyIds,
                                       const std::vector<Revision> &revisions)
{
    if (auto failure = ensureTables())
        return failure;
    QByteArray meta = QJsonDocument(metaOf(state)).toJson(QJsonDocument::Compact);
    std::map<std::int64_t, size_t> outbox;
    for (const auto &[seq, line] : state.outbox)
        outbox.emplace(seq, qHash(line.bytes, size_t(line.segment)));
    // Nothing new: nothing written (an idle cycle costs no disk).
    if (m_outboxKnown && meta == m_savedMeta && outbox == m_savedOutbox && dirtyIds.isEmpty() && revisions.empty()
        && m_rewrite.isEmpty())
        return std::nullopt;
    auto transaction = sqlite::Transaction::begin(m_connection);
    if (!transaction)
        return failed(transaction.error());
    if (meta != m_savedMeta) {
        auto write = m_connection.cached("INSERT OR REPLACE INTO sync_meta (key, value) VALUES ('state', ?1)");
        if (!write)
            return failed(write.error());
        write.value()->bind(1, QString::fromUtf8(meta));
        if (auto error = write.value()->run())
            return failed(*error);
        write.value()->reset();
    }
    if (auto failure = saveOutbox(state, outbox))
        return failure;
    auto keep = m_connection.cached("INSERT OR REPLACE INTO sync_records (id, registers) VALUES (?1, ?2)");
    if (!keep)
        return failed(keep.error());
    const QSet<QString> written = dirtyIds + m_rewrite;
    QStringList ids(written.cbegin(), written.cend());
    ids.sort(); // rows in key order: a bootstrap's ten thousand inserts append to the index
    for (const QString &id : std::as_const(ids)) {
        const RecordFields *fields = state.shadow.record(id);
        if (!fields)
            continue; // registers are never dropped, so a dirty id always has some
        keep.value()->bind(1, id);
        keep.value()->bindUtf8(2, registersJson(*fields));
        if (auto error = keep.value()->run())
            return failed(*error);
        keep.value()->reset();
    }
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
    if (auto error = transaction.value()->commit())
        return failed(*error);
    m_savedMeta = std::move(meta);
    m_savedOutbox = std::move(outbox);
    m_outboxKnown = true;
    m_rewrite.clear();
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
