#include "model/StoreFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kestrova {

namespace {

// Marks our files, so a foreign SQLite database is never mistaken for a store and changed.
constexpr qint64 applicationId = 0x4B535456; // "KSTV"

struct EntitySql
{
    std::string create;
    std::string insert;
    std::string insertRank;
    std::string select;
    std::string count;
    std::string remove;
    std::string removeRank;
    std::string rankAll; // new stored ranks for a range of rows in one pass, through newRank(pk)
    std::string selectOne;
    std::string selectRanks;
    std::string selectStoredRanks;
    std::string selectShift;
    std::string writeShift;
    std::vector<std::string> update;  // one per attribute
    std::vector<std::string> upgrade; // the step from version n + 1 to n + 2
    // The trash: a copy of each deleted record, for a while (snippets only).
    std::string createTrash;
    std::string trashOne;
    std::string untrash;
    std::string purgeTrash;
    std::string selectTrash;
};

std::string quoted(const std::string &name)
{
    return "\"" + name + "\"";
}

std::string column(Entity entity, int attribute)
{
    return quoted(attributeInfo(entity, attribute).name);
}

std::string columnDefinition(Entity entity, int attribute)
{
    const AttributeInfo &info = attributeInfo(entity, attribute);
    const std::string name = column(entity, attribute);
    switch (info.type) {
    case AttributeType::Uuid:
    case AttributeType::Text: return name + " TEXT";
    case AttributeType::Date: return name + " INTEGER";
    case AttributeType::Boolean: return name + " INTEGER NOT NULL DEFAULT 0 CHECK (" + name + " IN (0, 1))";
    case AttributeType::Int16:
        return name + " INTEGER NOT NULL DEFAULT 0 CHECK (" + name + " BETWEEN -32768 AND 32767)";
    }
    return name;
}

// The rank (order, position) lives in a narrow table of its own: a renumbering rewrites every
// rank, and in the record's row it would rewrite every title and content with it. The row of
// key 0 holds a shift added to every stored rank: a renumbering that moves most records by the
// same step (a recording: every clip one down) changes the shift and the few other rows only.
std::string rankTableName(Entity entity, const char *suffix = "")
{
    std::string attribute = attributeInfo(entity, rankAttribute(entity)).name;
    attribute[0] = char(std::toupper(static_cast<unsigned char>(attribute[0])));
    return quoted(entityName(entity).toStdString() + attribute + suffix);
}

EntitySql makeSql(Entity entity)
{
    const std::string table = quoted(entityName(entity).toStdString());
    const std::string ranks = rankTableName(entity);
    const int rank = rankAttribute(entity);
    const std::string rankColumn = column(entity, rank);
    const std::string shift = "coalesce((SELECT " + rankColumn + " FROM " + ranks + " WHERE pk = 0), 0)";
    EntitySql sql;
    std::string columns;
    std::string selected;     // the rank as stored: the reader adds the shift
    std::string withShift;    // the rank itself
    std::string definitions;
    std::string placeholders;
    std::string allColumns;
    std::string allDefinitions;
    for (int a = 0; a < attributeCount(entity); ++a) {
        selected += ", " + (a == rank ? "r." + rankColumn : "t." + column(entity, a));
        withShift += ", " + (a == rank ? "coalesce(r." + rankColumn + " + " + shift + ", 0)" : "t." + column(entity, a));
        allColumns += ", " + column(entity, a);
        allDefinitions += ", " + columnDefinition(entity, a);
        sql.update.push_back("UPDATE " + (a == rank ? ranks : table) + " SET " + column(entity, a) + " = ?1 WHERE pk = ?2");
        if (a == rank)
            continue;
        const std::string separator = columns.empty() ? "" : ", ";
        columns += separator + column(entity, a);
        definitions += ", " + columnDefinition(entity, a);
        placeholders += separator + "?" + std::to_string(a + 1);
    }
    // Stored ranks are not the ranks: the context checks those; these may go beyond 16 bits.
    const auto createRanksNamed = [&](const std::string &name) {
        return "CREATE TABLE " + name + " (pk INTEGER PRIMARY KEY, " + rankColumn + " INTEGER NOT NULL DEFAULT 0);";
    };
    const std::string createRanks = createRanksNamed(ranks);
    sql.create = "CREATE TABLE " + table + " (pk INTEGER PRIMARY KEY" + definitions + ");" + createRanks
                 + "CREATE TABLE history (seq INTEGER PRIMARY KEY, hlc INTEGER NOT NULL,"
                   " device TEXT NOT NULL, entity TEXT NOT NULL, pk INTEGER NOT NULL, id TEXT,"
                   " kind INTEGER NOT NULL, attribute TEXT);";
    sql.insert = "INSERT INTO " + table + " (" + columns + ") VALUES (" + placeholders + ")";
    sql.insertRank = "INSERT INTO " + ranks + " (pk, " + rankColumn + ") VALUES (?1, ?2)";
    sql.select = "SELECT t.pk" + selected + " FROM " + table + " AS t LEFT JOIN " + ranks + " AS r ON r.pk = t.pk";
    sql.selectOne = sql.select + " WHERE t.pk = ?1";
    sql.selectRanks = "SELECT pk, " + rankColumn + " + " + shift + " FROM " + ranks + " WHERE pk <> 0";
    sql.selectStoredRanks = "SELECT pk, " + rankColumn + " FROM " + ranks + " WHERE pk <> 0 ORDER BY pk";
    sql.selectShift = "SELECT " + shift;
    sql.writeShift = "INSERT OR REPLACE INTO " + ranks + " (pk, " + rankColumn + ") VALUES (0, ?1)";
    sql.count = "SELECT count(*) FROM " + table;
    sql.remove = "DELETE FROM " + table + " WHERE pk = ?1";
    sql.removeRank = "DELETE FROM " + ranks + " WHERE pk = ?1";
    sql.rankAll = "UPDATE " + ranks + " SET " + rankColumn + " = newRank(pk) WHERE pk BETWEEN ?1 AND ?2"
                  " AND newRank(pk) IS NOT NULL";
    const std::string id = column(entity, 0);
    // Records without an id can't be named to restore them: they are not kept.
    sql.createTrash = "CREATE TABLE trash (deletedAt INTEGER NOT NULL" + allDefinitions + ", UNIQUE (" + id + "))";
    sql.trashOne = "INSERT OR REPLACE INTO trash (deletedAt" + allColumns + ") SELECT ?2" + withShift + " FROM " + table
                   + " AS t LEFT JOIN " + ranks + " AS r ON r.pk = t.pk WHERE t.pk = ?1 AND t." + id + " IS NOT NULL";
    sql.untrash = "DELETE FROM trash WHERE " + id + " = ?1";
    sql.purgeTrash = "DELETE FROM trash WHERE deletedAt < ?1";
    sql.selectTrash = "SELECT deletedAt" + allColumns + " FROM trash WHERE deletedAt >= ?1 ORDER BY deletedAt DESC, rowid DESC";
    // Version 1 kept the rank in the record's row.
    sql.upgrade.push_back(createRanks + "INSERT INTO " + ranks + " (pk, " + rankColumn + ") SELECT pk, " + rankColumn
                          + " FROM " + table + "; ALTER TABLE " + table + " DROP COLUMN " + rankColumn + ";");
    // Version 2 kept the ranks themselves, in 16 bits.
    const std::string wider = rankTableName(entity, "Wider");
    sql.upgrade.push_back(createRanksNamed(wider) + "INSERT INTO " + wider + " SELECT pk, " + rankColumn + " FROM " + ranks
                          + "; DROP TABLE " + ranks + "; ALTER TABLE " + wider + " RENAME TO " + ranks + ";");
    return sql;
}

const EntitySql &sqlFor(Entity entity)
{
    static const std::array<EntitySql, 2> all{makeSql(Entity::Snippet), makeSql(Entity::Clip)};
    return all[entity == Entity::Snippet ? 0 : 1];
}

void bindId(sqlite::Statement &statement, int index, const QVariant &id);

void bindValue(sqlite::Statement &statement, int index, AttributeType type, const QVariant &value)
{
    if (value.isNull()) {
        statement.bindNull(index);
        return;
    }
    switch (type) {
    case AttributeType::Uuid: bindId(statement, index, value); break;
    case AttributeType::Text: statement.bind(index, value.toString()); break;
    case AttributeType::Boolean: statement.bind(index, qint64(value.toBool())); break;
    case AttributeType::Int16: statement.bind(index, qint64(value.toInt())); break;
    case AttributeType::Date: statement.bind(index, value.toDateTime().toMSecsSinceEpoch()); break;
    }
}

QVariant columnValue(const sqlite::Statement &statement, int column, AttributeType type)
{
    if (statement.isNull(column))
        return {};
    switch (type) {
    case AttributeType::Uuid: return QUuid::fromString(statement.text(column));
    case AttributeType::Text: return statement.text(column);
    case AttributeType::Boolean: return statement.integer(column) != 0;
    case AttributeType::Int16: return int(statement.integer(column));
    // UTC: a local-time conversion would look the time zone up for every record.
    case AttributeType::Date: return QDateTime::fromMSecsSinceEpoch(statement.integer(column), Qt::UTC);
    }
    return {};
}

void bindId(sqlite::Statement &statement, int index, const QVariant &id)
{
    if (id.isNull())
        statement.bindNull(index);
    else
        statement.bindUtf8(index, id.toUuid().toByteArray(QUuid::WithoutBraces));
}

StoreError described(const QString &path, const QString &why)
{
    return StoreError{QStringLiteral("%1: %2").arg(path, why)};
}

// Runs a cached query, its parameters set by bind(), and hands each result row to take().
template <typename Bind, typename Take>
SaveError eachRow(sqlite::Connection &connection, const char *sql, Bind bind, Take take)
{
    auto select = connection.cached(sql);
    if (!select)
        return select.error();
    sqlite::Statement &statement = *select.value();
    bind(statement);
    for (;;) {
        auto row = statement.step();
        if (!row) {
            statement.reset();
            return row.error();
        }
        if (!row.value())
            break;
        take(statement);
    }
    statement.reset();
    return std::nullopt;
}

template <typename Take>
SaveError eachRow(sqlite::Connection &connection, const char *sql, Take take)
{
    return eachRow(connection, sql, [](sqlite::Statement &) {}, take);
}

// The store and the files SQLite keeps beside it must be regular files: opening a pipe waits
// for a writer that never comes, and a device is no place for a store.
SaveError checkFileKinds(const QString &path)
{
    for (const QString &name : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        struct stat info {};
        if (::stat(QFile::encodeName(name).constData(), &info) != 0) {
            if (errno == ENOENT)
                continue;
            return described(name, QStringLiteral("cannot be read (%1)").arg(QString::fromLocal8Bit(strerror(errno))));
        }
        if (!S_ISREG(info.st_mode))
            return described(name, QStringLiteral("is not a regular file"));
    }
    return std::nullopt;
}

bool writable(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0
           && ::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK) == 0;
}

bool journalWaits(const QString &path)
{
    const QFileInfo journal(path + QStringLiteral("-journal"));
    return journal.exists() && journal.size() > 0;
}

// A write in the rollback journal (the page conversion) cut short leaves its journal beside a
// half-written file. Only a connection that may write puts the file back: one that may not
// refuses the file, or, told it never changes, reads the half-written pages.
void rollBackInterruptedWrite(const QString &path)
{
    if (!journalWaits(path) || !writable(path))
        return;
    auto opened = sqlite::Connection::open(path, sqlite::Connection::Mode::ReadWrite);
    if (opened) // the first read rolls back; a failure shows in the reading that follows
        (void)opened.value()->integer("PRAGMA schema_version");
}

// Reads an existing file without writing to it (unless to finish a write cut short, as any
// reader that may write would). Empty files count as new stores.
SaveError checkExisting(const QString &path, Entity entity, bool &isNew, qint64 *schema = nullptr,
                        sqlite::Connection::Mode mode = sqlite::Connection::Mode::ReadOnly)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return described(path, QStringLiteral("cannot be read (%1)").arg(file.errorString()));
    isNew = file.size() == 0;
    if (isNew)
        return std::nullopt;
    if (file.read(16) != QByteArray("SQLite format 3\0", 16))
        return described(path, QStringLiteral("is not a store file (unknown format)"));
    file.close();
    if (mode != sqlite::Connection::Mode::Unchanging)
        rollBackInterruptedWrite(path);

    auto opened = sqlite::Connection::open(path, mode);
    if (!opened)
        return opened.error();
    sqlite::Connection &connection = *opened.value();
    auto check = connection.prepare("PRAGMA quick_check");
    if (!check)
        return described(path, check.error().message);
    auto row = check.value().step();
    if (!row)
        return described(path, row.error().message);
    if (!row.value() || check.value().text(0) != QLatin1StringView("ok"))
        return described(path, QStringLiteral("is damaged (%1)").arg(check.value().text(0)));
    const auto id = connection.integer("PRAGMA application_id");
    const auto version = connection.integer("PRAGMA user_version");
    const auto tables = connection.integer("SELECT count(*) FROM sqlite_schema");
    if (!id || !version || !tables)
        return described(path, connection.errorMessage());
    if (version.value() == 0 && tables.value() == 0)
        return std::nullopt;
    if (id.value() != applicationId || version.value() < 1)
        return described(path, QStringLiteral("is not a %1 store (unknown format)").arg(entityName(entity)));
    if (version.value() > StoreFile::schemaVersion)
        return described(path, QStringLiteral("was written by a newer version of Kestrova (schema %1, this one reads up to %2)")
                                   .arg(version.value())
                                   .arg(StoreFile::schemaVersion));
    if (schema)
        *schema = version.value();
    return std::nullopt;
}

SaveError createOwnerOnly(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return described(path, QStringLiteral("cannot be created (%1)").arg(QString::fromLocal8Bit(strerror(errno))));
    ::close(fd);
    return std::nullopt;
}

bool keepsTrash(Entity entity)
{
    return entity == Entity::Snippet;
}

SaveError createOrMigrate(sqlite::Connection &connection, Entity entity)
{
    auto transaction = sqlite::Transaction::begin(connection);
    if (!transaction)
        return transaction.error();
    const auto version = connection.integer("PRAGMA user_version");
    const auto trashTables = connection.integer("SELECT count(*) FROM sqlite_schema WHERE name = 'trash'");
    if (!version)
        return version.error();
    if (!trashTables)
        return trashTables.error();
    // The trash came after version 2 without a new version: older programs read the file as
    // before and leave the table alone.
    const bool addTrash = keepsTrash(entity) && trashTables.value() == 0;
    if (version.value() == StoreFile::schemaVersion && !addTrash)
        return std::nullopt; // up to date: nothing to write
    if (version.value() == 0) {
        if (auto error = connection.exec(sqlFor(entity).create.c_str()))
            return error;
    }
    for (qint64 from = version.value(); from > 0 && from < StoreFile::schemaVersion; ++from) {
        if (auto error = connection.exec(sqlFor(entity).upgrade.at(std::size_t(from - 1)).c_str()))
            return error;
    }
    if (addTrash) {
        if (auto error = connection.exec(sqlFor(entity).createTrash.c_str()))
            return error;
    }
    const std::string stamp = "PRAGMA application_id = " + std::to_string(applicationId)
                              + "; PRAGMA user_version = " + std::to_string(StoreFile::schemaVersion);
    if (auto error = connection.exec(stamp.c_str()))
        return error;
    return transaction.value()->commit();
}

SaveError configure(sqlite::Connection &connection)
{
    // FULL: in WAL mode a committed save reaches the disk before save() returns, so an
    // acknowledged save survives a power loss, not only a crash. A small page cache (256 KiB):
    // a whole library read through the default 2 MB one leaves its pages scattered among the
    // records, held; the file's pages stay in the system's cache anyway.
    return connection.exec("PRAGMA synchronous = FULL; PRAGMA temp_store = MEMORY; PRAGMA cache_size = -256");
}

} // namespace

namespace {

// Every save writes whole pages to the log, and a recording changes a few short rows of the
// history and of the mirror's state: pages of 2 KiB write about a third less than SQLite's
// usual 4 KiB. The library keeps those: it is read whole at every start, and a scan over
// twice as many pages takes a fifth longer.
qint64 pageBytes(Entity entity)
{
    return entity == Entity::Clip ? 2048 : 4096;
}

Result<QString> setJournalMode(sqlite::Connection &connection, const char *sql)
{
    auto mode = connection.prepare(sql);
    if (!mode)
        return mode.error();
    auto row = mode.value().step();
    if (!row)
        return row.error();
    return row.value() ? mode.value().text(0) : QString();
}

SaveError useWriteAheadLog(sqlite::Connection &connection)
{
    auto mode = setJournalMode(connection, "PRAGMA journal_mode = WAL");
    if (!mode || mode.value() != QLatin1StringView("wal"))
        return StoreError{QStringLiteral("cannot use a write-ahead log (%1)").arg(connection.errorMessage())};
    return std::nullopt;
}

// A store made with other pages is rewritten with ours once (VACUUM, all or nothing), unless
// another connection is reading or writing it just then: the log can only be left with the
// file to oneself. A store that stays as it is works the same, only writes more.
SaveError convertPages(sqlite::Connection &connection, Entity entity)
{
    auto size = connection.integer("PRAGMA page_size");
    if (!size)
        return size.error();
    if (size.value() == pageBytes(entity))
        return std::nullopt;
    const auto wait = connection.integer("PRAGMA busy_timeout");
    if (!wait)
        return wait.error();
    (void)connection.exec("PRAGMA busy_timeout = 0"); // another program holds it: next time
    const auto mode = setJournalMode(connection, "PRAGMA journal_mode = DELETE");
    if (mode && mode.value() == QLatin1StringView("delete"))
        (void)connection.exec(("PRAGMA page_size = " + std::to_string(pageBytes(entity)) + "; VACUUM").c_str());
    const std::string restore = "PRAGMA busy_timeout = " + std::to_string(wait.value());
    (void)connection.exec(restore.c_str());
    return useWriteAheadLog(connection);
}

SaveError prepareForWriting(const QString &path, Entity entity)
{
    auto opened = sqlite::Connection::open(path, sqlite::Connection::Mode::ReadWrite);
    if (!opened)
        return opened.error();
    sqlite::Connection &connection = *opened.value();
    // Only a file not written yet takes the page size here; others are converted below.
    const std::string pages = "PRAGMA page_size = " + std::to_string(pageBytes(entity));
    if (auto error = connection.exec(pages.c_str()))
        return described(path, error->message);
    if (auto error = useWriteAheadLog(connection))
        return described(path, error->message);
    if (auto error = configure(connection))
        return described(path, error->message);
    if (auto error = convertPages(connection, entity))
        return described(path, error->message);
    if (auto error = createOrMigrate(connection, entity))
        return described(path, error->message);
    return std::nullopt;
}

} // namespace

namespace {

// Nothing waits in the write-ahead log: the main file holds every save.
bool logIsEmpty(const QString &path)
{
    const QFileInfo log(path + QStringLiteral("-wal"));
    return !log.exists() || log.size() == 0;
}

QString whyNotWritable(const QString &path, const QString &failure)
{
    if (!writable(path))
        return QStringLiteral("is read-only");
    struct statvfs space {};
    if (::statvfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &space) == 0 && space.f_bavail == 0)
        return QStringLiteral("cannot be written (the disk is full)");
    return QStringLiteral("cannot be written (%1)").arg(failure.mid(failure.startsWith(path) ? path.size() + 2 : 0));
}

} // namespace

Result<StoreFile::Access> StoreFile::prepare(const QString &path, Entity entity)
{
    if (auto error = checkFileKinds(path))
        return *error;
    bool isNew = true;
    qint64 schema = 0;
    if (QFileInfo::exists(path)) {
        if (auto error = checkExisting(path, entity, isNew, &schema)) {
            // Reading the log needs its shared memory, which a read-only folder or a full disk
            // has no room for; with nothing in the log, the main file alone is the store.
            if (!logIsEmpty(path) || journalWaits(path)
                || checkExisting(path, entity, isNew, &schema, sqlite::Connection::Mode::Unchanging)
                || schema != schemaVersion)
                return *error;
            return Access{true, whyNotWritable(path, error->message), true};
        }
    } else if (auto error = createOwnerOnly(path)) {
        return *error;
    }
    const bool current = !isNew && schema == schemaVersion;
    if (current && !writable(path))
        return Access{true, whyNotWritable(path, {})};
    auto failed = prepareForWriting(path, entity);
    if (!failed)
        return Access{};
    // A full disk, a read-only mount: what is there can still be read.
    if (current)
        return Access{true, whyNotWritable(path, failed->message), logIsEmpty(path)};
    return *failed;
}

Result<std::unique_ptr<StoreFile>> StoreFile::open(const QString &path, Entity entity, const Access &access)
{
    using Mode = sqlite::Connection::Mode;
    auto opened = sqlite::Connection::open(path, access.unchanging ? Mode::Unchanging
                                                 : access.readOnly ? Mode::ReadOnly
                                                                   : Mode::ReadWrite);
    if (!opened)
        return opened.error();
    if (auto error = configure(*opened.value()))
        return described(path, error->message);
    std::unique_ptr<StoreFile> file(new StoreFile(std::move(opened).value(), entity));
    StoreFile *held = file.get();
    if (auto error = file->connection().defineLookup("newRank", [held](qint64 key) { return held->newRank(key); }))
        return described(path, error->message);
    return file;
}

StoreFile::StoreFile(std::unique_ptr<sqlite::Connection> connection, Entity entity)
    : m_connection(std::move(connection))
    , m_entity(entity)
    , m_entityName(entityName(entity).toUtf8())
{
}

StoreFile::Row StoreFile::readRow(const sqlite::Statement &statement, std::optional<qint64> rankShift) const
{
    Row row;
    row.key = statement.integer(0);
    const int attributes = attributeCount(m_entity);
    const int rank = rankShift ? rankAttribute(m_entity) : -1;
    row.values.reserve(attributes);
    for (int a = 0; a < attributes; ++a) {
        if (a == rank)
            row.values.append(statement.isNull(a + 1) ? 0 : int(statement.integer(a + 1) + *rankShift));
        else
            row.values.append(columnValue(statement, a + 1, attributeInfo(m_entity, a).type));
    }
    return row;
}

Result<qint64> StoreFile::rankShift()
{
    return cachedInteger(sqlFor(m_entity).selectShift.c_str());
}

Result<qint64> StoreFile::cachedInteger(const char *sql)
{
    auto statement = m_connection->cached(sql);
    if (!statement)
        return statement.error();
    auto row = statement.value()->step();
    if (!row)
        return row.error();
    const qint64 result = statement.value()->integer(0);
    statement.value()->reset();
    return result;
}

Result<StoreFile::Snapshot> StoreFile::loadAll()
{
    Snapshot result;
    auto version = loadAll([&](Row &&row) { result.rows.append(std::move(row)); });
    if (!version)
        return version.error();
    result.version = version.value();
    return result;
}

Result<qint64> StoreFile::loadAll(const std::function<void(Row &&row)> &take)
{
    sqlite::ReadTransaction snapshot(*m_connection);
    auto token = lastToken();
    if (!token)
        return token.error();
    auto shift = rankShift();
    if (!shift)
        return shift.error();
    if (auto error = eachRow(*m_connection, sqlFor(m_entity).select.c_str(),
                             [&](const sqlite::Statement &row) { take(readRow(row, shift.value())); }))
        return *error;
    return token.value();
}

Result<StoreFile::Changes> StoreFile::loadChangesSince(qint64 token, int limit)
{
    sqlite::ReadTransaction snapshot(*m_connection);
    Changes result;
    auto last = lastToken();
    if (!last)
        return last.error();
    result.version = last.value();
    if (result.version == token)
        return result;
    auto entries = changesSince(token, limit + 1);
    if (!entries)
        return entries.error();
    if (entries.value().isEmpty() || entries.value().constFirst().token != token + 1)
        return StoreError{QStringLiteral("the change history after %1 is no longer kept").arg(token)};
    if (entries.value().size() > limit)
        return StoreError{QStringLiteral("more than %1 changes after %2").arg(limit).arg(token)};
    result.entries = std::move(entries).value();
    QSet<qint64> keys;
    bool ranksMoved = false;
    for (const HistoryEntry &entry : std::as_const(result.entries)) {
        if (entry.key == 0)
            ranksMoved = true;
        else if (entry.kind != HistoryEntry::Kind::Deleted)
            keys.insert(entry.key);
    }
    if (auto error = readRows(keys, result.rows))
        return *error;
    if (ranksMoved) {
        if (auto error = readRanks(result.ranks))
            return *error;
    }
    return result;
}

SaveError StoreFile::readRows(const QSet<qint64> &keys, QList<Row> &rows)
{
    auto shift = rankShift();
    if (!shift)
        return shift.error();
    auto select = m_connection->cached(sqlFor(m_entity).selectOne.c_str());
    if (!select)
        return select.error();
    sqlite::Statement &statement = *select.value();
    for (const qint64 key : keys) {
        statement.bind(1, key);
        auto row = statement.step();
        if (!row)
            return row.error();
        if (row.value()) // else deleted since: its deletion is in the history too
            rows.append(readRow(statement, shift.value()));
        statement.reset();
    }
    return std::nullopt;
}

SaveError StoreFile::readRanks(QList<Rank> &ranks)
{
    return eachRow(*m_connection, sqlFor(m_entity).selectRanks.c_str(), [&](const sqlite::Statement &row) {
        ranks.append({row.integer(0), int(row.integer(1))});
    });
}

Result<qint64> StoreFile::count()
{
    return cachedInteger(sqlFor(m_entity).count.c_str());
}

Result<std::unique_ptr<sqlite::Transaction>> StoreFile::begin()
{
    auto transaction = sqlite::Transaction::begin(*m_connection);
    if (!transaction)
        return transaction;
    // Read once: no other connection changes it while this one holds the write lock.
    auto shift = rankShift();
    if (!shift)
        return shift.error();
    m_writeShift = shift.value();
    return transaction;
}

Result<qint64> StoreFile::insert(const QVariantList &values, const Stamp &stamp)
{
    auto prepared = m_connection->cached(sqlFor(m_entity).insert.c_str());
    if (!prepared)
        return prepared.error();
    sqlite::Statement &statement = *prepared.value();
    const int rank = rankAttribute(m_entity);
    for (int a = 0; a < attributeCount(m_entity); ++a) {
        if (a != rank)
            bindValue(statement, a + 1, attributeInfo(m_entity, a).type, values.value(a));
    }
    if (auto error = statement.run())
        return *error;
    const qint64 key = m_connection->lastInsertRowId();
    statement.reset();
    auto rankInsert = m_connection->cached(sqlFor(m_entity).insertRank.c_str());
    if (!rankInsert)
        return rankInsert.error();
    rankInsert.value()->bind(1, key);
    rankInsert.value()->bind(2, values.value(rank).toInt() - m_writeShift);
    if (auto error = rankInsert.value()->run())
        return *error;
    rankInsert.value()->reset();
    if (auto error = appendHistory(key, values.value(0), HistoryEntry::Kind::Inserted, -1, stamp))
        return *error;
    if (auto error = takeFromTrash(values.value(0)))
        return *error;
    return key;
}

SaveError StoreFile::update(qint64 key, const QVariant &id, int attribute, const QVariant &value, const Stamp &stamp)
{
    auto prepared = m_connection->cached(sqlFor(m_entity).update.at(std::size_t(attribute)).c_str());
    if (!prepared)
        return prepared.error();
    sqlite::Statement &statement = *prepared.value();
    bindValue(statement, 1, attributeInfo(m_entity, attribute).type, value);
    statement.bind(2, key);
    if (auto error = statement.run())
        return error;
    statement.reset();
    if (m_connection->changes() == 0)
        return std::nullopt; // deleted by another context meanwhile; its deletion wins
    return appendHistory(key, id, HistoryEntry::Kind::Updated, attribute, stamp);
}

SaveError StoreFile::updateRanks(QList<Rank> ranks, const Stamp &stamp)
{
    if (ranks.isEmpty())
        return std::nullopt;
    const qint64 shift = m_writeShift;
    std::vector<StoredRank> stored;
    qint64 newShift = shift;
    if (ranks.size() >= rowByRowRanks) {
        if (auto error = planRanks(ranks, shift, stored, newShift))
            return error;
    } else {
        stored.reserve(std::size_t(ranks.size()));
        for (const Rank &rank : std::as_const(ranks))
            stored.push_back({rank.key, rank.value - shift});
    }
    qint64 changed = 0;
    if (!stored.empty()) {
        const auto [low, high] = std::minmax_element(stored.cbegin(), stored.cend(),
                                                     [](const StoredRank &a, const StoredRank &b) { return a.key < b.key; });
        const qint64 first = low->key;
        const qint64 span = high->key - first + 1;
        const qint64 count = qint64(stored.size());
        const bool onePass = count >= rowByRowRanks && span <= 16 * count + 1024;
        if (!onePass) {
            // In key order SQLite moves from row to row instead of searching the tree each time.
            std::sort(stored.begin(), stored.end(), [](const StoredRank &a, const StoredRank &b) { return a.key < b.key; });
        }
        const Result<qint64> written = onePass ? updateRanksInOnePass(stored, first, span) : updateRanksByRow(stored);
        if (!written)
            return written.error();
        changed = written.value();
    }
    if (newShift != shift) {
        auto write = m_connection->cached(sqlFor(m_entity).writeShift.c_str());
        if (!write)
            return write.error();
        write.value()->bind(1, newShift);
        auto error = write.value()->run();
        write.value()->reset();
        if (error)
            return error;
        m_writeShift = newShift;
        ++changed;
    }
    if (changed == 0)
        return std::nullopt; // every row deleted by another context meanwhile, or nothing moved
    return appendHistory(0, QVariant(), HistoryEntry::Kind::Updated, rankAttribute(m_entity), stamp);
}

SaveError StoreFile::planRanks(QList<Rank> &ranks, qint64 shift, std::vector<StoredRank> &stored, qint64 &newShift)
{
    std::sort(ranks.begin(), ranks.end(), [](const Rank &a, const Rank &b) { return a.key < b.key; });
    // Every row as it is and as it will be, in key order.
    struct Placed
    {
        qint64 key;
        qint64 stored;
        qint64 rank;
    };
    std::vector<Placed> rows;
    auto next = ranks.cbegin();
    if (auto error = eachRow(*m_connection, sqlFor(m_entity).selectStoredRanks.c_str(), [&](const sqlite::Statement &row) {
            const qint64 key = row.integer(0);
            const qint64 value = row.integer(1);
            while (next != ranks.cend() && next->key < key)
                ++next;
            const bool moved = next != ranks.cend() && next->key == key;
            rows.push_back({key, value, moved ? qint64(next->value) : value + shift});
        }))
        return error;
    // The step most rows move by: with it as the new shift, only the others are written.
    std::unordered_map<qint64, qsizetype> steps;
    qsizetype moved = 0;
    for (const Placed &row : rows) {
        if (const qint64 step = row.rank - (row.stored + shift); step != 0) {
            ++steps[step];
            ++moved;
        }
    }
    const auto common = std::max_element(steps.cbegin(), steps.cend(),
                                         [](const auto &a, const auto &b) { return a.second < b.second; });
    newShift = shift;
    if (common != steps.cend() && qsizetype(rows.size()) - common->second + 1 < moved)
        newShift = shift + common->first;
    for (const Placed &row : rows) {
        if (row.rank - newShift != row.stored)
            stored.push_back({row.key, row.rank - newShift});
    }
    return std::nullopt;
}

Result<qint64> StoreFile::updateRanksByRow(const std::vector<StoredRank> &ranks)
{
    auto prepared = m_connection->cached(sqlFor(m_entity).update.at(std::size_t(rankAttribute(m_entity))).c_str());
    if (!prepared)
        return prepared.error();
    sqlite::Statement &statement = *prepared.value();
    qint64 changed = 0;
    for (const StoredRank &rank : ranks) {
        statement.bind(1, rank.value);
        statement.bind(2, rank.key);
        if (auto error = statement.run())
            return *error;
        statement.reset();
        changed += m_connection->changes();
    }
    return changed;
}

Result<qint64> StoreFile::updateRanksInOnePass(const std::vector<StoredRank> &ranks, qint64 first, qint64 span)
{
    auto prepared = m_connection->cached(sqlFor(m_entity).rankAll.c_str());
    if (!prepared)
        return prepared.error();
    m_newRanks.first = first;
    m_newRanks.values.assign(std::size_t(span), noRank);
    for (const StoredRank &rank : ranks)
        m_newRanks.values[std::size_t(rank.key - first)] = rank.value;
    sqlite::Statement &statement = *prepared.value();
    statement.bind(1, first);
    statement.bind(2, first + span - 1);
    auto error = statement.run();
    statement.reset();
    m_newRanks.values.clear();
    if (error)
        return *error;
    return qint64(m_connection->changes());
}

std::optional<qint64> StoreFile::newRank(qint64 key) const
{
    const qint64 index = key - m_newRanks.first;
    if (index < 0 || index >= qint64(m_newRanks.values.size()) || m_newRanks.values[std::size_t(index)] == noRank)
        return std::nullopt;
    return m_newRanks.values[std::size_t(index)];
}

SaveError StoreFile::remove(qint64 key, const QVariant &id, const Stamp &stamp)
{
    if (auto error = moveToTrash(key))
        return error;
    auto rank = m_connection->cached(sqlFor(m_entity).removeRank.c_str());
    if (!rank)
        return rank.error();
    rank.value()->bind(1, key);
    if (auto error = rank.value()->run())
        return error;
    rank.value()->reset();
    auto prepared = m_connection->cached(sqlFor(m_entity).remove.c_str());
    if (!prepared)
        return prepared.error();
    prepared.value()->bind(1, key);
    if (auto error = prepared.value()->run())
        return error;
    prepared.value()->reset();
    if (m_connection->changes() == 0)
        return std::nullopt;
    return appendHistory(key, id, HistoryEntry::Kind::Deleted, -1, stamp);
}

SaveError StoreFile::moveToTrash(qint64 key)
{
    if (!keepsTrash(m_entity))
        return std::nullopt;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    auto purge = m_connection->cached(sqlFor(m_entity).purgeTrash.c_str());
    if (!purge)
        return purge.error();
    purge.value()->bind(1, now - trashKeptMs);
    auto error = purge.value()->run();
    purge.value()->reset();
    if (error)
        return error;
    auto copy = m_connection->cached(sqlFor(m_entity).trashOne.c_str());
    if (!copy)
        return copy.error();
    copy.value()->bind(1, key);
    copy.value()->bind(2, now);
    error = copy.value()->run();
    copy.value()->reset();
    return error;
}

SaveError StoreFile::takeFromTrash(const QVariant &id)
{
    if (!keepsTrash(m_entity) || id.isNull())
        return std::nullopt;
    auto prepared = m_connection->cached(sqlFor(m_entity).untrash.c_str());
    if (!prepared)
        return prepared.error();
    bindId(*prepared.value(), 1, id);
    auto error = prepared.value()->run();
    prepared.value()->reset();
    return error;
}

Result<QList<StoreFile::Trashed>> StoreFile::loadTrash()
{
    QList<Trashed> trashed;
    if (!keepsTrash(m_entity))
        return trashed;
    const qint64 oldest = QDateTime::currentMSecsSinceEpoch() - trashKeptMs;
    if (auto error = eachRow(
            *m_connection, sqlFor(m_entity).selectTrash.c_str(), [&](sqlite::Statement &select) { select.bind(1, oldest); },
            [&](const sqlite::Statement &statement) {
                Row read = readRow(statement); // its key is the deletion time
                trashed.append({QDateTime::fromMSecsSinceEpoch(read.key, Qt::UTC), std::move(read.values)});
            }))
        return *error;
    return trashed;
}

SaveError StoreFile::appendHistory(qint64 key, const QVariant &id, HistoryEntry::Kind kind, int attribute,
                                   const Stamp &stamp)
{
    auto prepared = m_connection->cached(
        "INSERT INTO history (hlc, device, entity, pk, id, kind, attribute) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!prepared)
        return prepared.error();
    sqlite::Statement &statement = *prepared.value();
    statement.bind(1, stamp.clock);
    statement.bindUtf8(2, stamp.device);
    statement.bindUtf8(3, m_entityName);
    statement.bind(4, key);
    bindId(statement, 5, id);
    statement.bind(6, qint64(kind));
    if (attribute >= 0)
        statement.bindUtf8(7, QByteArray(attributeInfo(m_entity, attribute).name));
    else
        statement.bindNull(7);
    auto error = statement.run();
    statement.reset();
    return error;
}

Result<qint64> StoreFile::lastToken()
{
    auto prepared = m_connection->cached("SELECT coalesce(max(seq), 0) FROM history");
    if (!prepared)
        return prepared.error();
    auto row = prepared.value()->step();
    if (!row)
        return row.error();
    const qint64 token = row.value() ? prepared.value()->integer(0) : 0;
    prepared.value()->reset();
    return token;
}

Result<qint64> StoreFile::lastClock()
{
    // Clocks only grow with the sequence, so the newest entry has the newest clock.
    return m_connection->integer("SELECT hlc FROM history ORDER BY seq DESC LIMIT 1");
}

Result<QList<HistoryEntry>> StoreFile::changesSince(qint64 token, int limit)
{
    auto prepared = m_connection->cached(
        "SELECT seq, hlc, device, pk, id, kind, attribute FROM history WHERE seq > ?1 ORDER BY seq LIMIT ?2");
    if (!prepared)
        return prepared.error();
    sqlite::Statement &statement = *prepared.value();
    statement.bind(1, token);
    statement.bind(2, qint64(limit));
    QList<HistoryEntry> entries;
    for (;;) {
        auto row = statement.step();
        if (!row)
            return row.error();
        if (!row.value())
            break;
        HistoryEntry entry;
        entry.token = statement.integer(0);
        entry.clock = statement.integer(1);
        entry.device = statement.text(2);
        entry.entity = m_entity;
        entry.key = statement.integer(3);
        if (!statement.isNull(4))
            entry.id = QUuid::fromString(statement.text(4));
        entry.kind = HistoryEntry::Kind(statement.integer(5));
        if (!statement.isNull(6))
            entry.attribute = attributeNamed(m_entity, statement.text(6));
        entries.append(std::move(entry));
    }
    statement.reset();
    return entries;
}

SaveError StoreFile::forgetOverwrittenChangesAfter(qint64 token)
{
    // A record that came and went: its first entry after the token is its insertion, its last
    // one a deletion, and its id was under no other key since (a restore keeps its entries).
    auto comeAndGone = m_connection->cached(
        "DELETE FROM history WHERE seq > ?1 AND seq < (SELECT max(seq) FROM history) AND (pk, id) IN"
        " (SELECT pk, id FROM history WHERE seq > ?1 GROUP BY pk, id"
        "  HAVING min(seq) = min(CASE kind WHEN ?2 THEN seq END)"
        "   AND max(CASE kind WHEN ?3 THEN seq END) > max(CASE kind WHEN ?2 THEN seq END))"
        " AND id NOT IN (SELECT id FROM history WHERE seq > ?1 AND id IS NOT NULL GROUP BY id"
        "  HAVING count(DISTINCT pk) > 1)");
    if (!comeAndGone)
        return comeAndGone.error();
    comeAndGone.value()->bind(1, token);
    comeAndGone.value()->bind(2, qint64(HistoryEntry::Kind::Inserted));
    comeAndGone.value()->bind(3, qint64(HistoryEntry::Kind::Deleted));
    auto error = comeAndGone.value()->run();
    comeAndGone.value()->reset();
    if (error)
        return error;
    // The first entry of each record stays too, so that a later pass still tells what came after.
    auto overwritten = m_connection->cached(
        "DELETE FROM history WHERE seq > ?1"
        " AND seq NOT IN (SELECT max(seq) FROM history WHERE seq > ?1 GROUP BY pk, id, kind, attribute)"
        " AND seq NOT IN (SELECT min(seq) FROM history WHERE seq > ?1 GROUP BY pk, id)");
    if (!overwritten)
        return overwritten.error();
    overwritten.value()->bind(1, token);
    error = overwritten.value()->run();
    overwritten.value()->reset();
    return error;
}

SaveError StoreFile::forgetChangesThrough(qint64 token)
{
    auto prepared = m_connection->cached("DELETE FROM history WHERE seq <= ?1 AND seq < (SELECT max(seq) FROM history)");
    if (!prepared)
        return prepared.error();
    prepared.value()->bind(1, token);
    auto error = prepared.value()->run();
    prepared.value()->reset();
    return error;
}

} // namespace kestrova
