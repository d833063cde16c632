#include "model/StoreFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <array>
#include <string>
#include <vector>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace kestrova {

namespace {

// Marks our files, so a foreign SQLite database is never mistaken for a store and changed.
constexpr qint64 applicationId = 0x4B535456; // "KSTV"

struct EntitySql
{
    std::string create;
    std::string insert;
    std::string select;
    std::string count;
    std::string remove;
    std::vector<std::string> update; // one per attribute
};

std::string column(Entity entity, int attribute)
{
    return std::string("\"") + attributeInfo(entity, attribute).name + "\"";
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

EntitySql makeSql(Entity entity)
{
    const std::string table = "\"" + entityName(entity).toStdString() + "\"";
    EntitySql sql;
    std::string columns;
    std::string definitions;
    std::string placeholders;
    for (int a = 0; a < attributeCount(entity); ++a) {
        const std::string separator = a ? ", " : "";
        columns += separator + column(entity, a);
        definitions += ", " + columnDefinition(entity, a);
        placeholders += separator + "?" + std::to_string(a + 1);
        sql.update.push_back("UPDATE " + table + " SET " + column(entity, a) + " = ?1 WHERE pk = ?2");
    }
    sql.create = "CREATE TABLE " + table + " (pk INTEGER PRIMARY KEY" + definitions + ");"
                 "CREATE TABLE history (seq INTEGER PRIMARY KEY, hlc INTEGER NOT NULL,"
                 " device TEXT NOT NULL, entity TEXT NOT NULL, pk INTEGER NOT NULL, id TEXT,"
                 " kind INTEGER NOT NULL, attribute TEXT);";
    sql.insert = "INSERT INTO " + table + " (" + columns + ") VALUES (" + placeholders + ")";
    sql.select = "SELECT pk, " + columns + " FROM " + table;
    sql.count = "SELECT count(*) FROM " + table;
    sql.remove = "DELETE FROM " + table + " WHERE pk = ?1";
    return sql;
}

const EntitySql &sqlFor(Entity entity)
{
    static const std::array<EntitySql, 2> all{makeSql(Entity::Snippet), makeSql(Entity::Clip)};
    return all[entity == Entity::Snippet ? 0 : 1];
}

// Statements that take a store of version n to n + 1, starting at version 1. A step may be
// several statements; each runs inside the transaction that also sets the new version.
constexpr std::array<const char *, StoreFile::schemaVersion - 1> upgrades{};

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

// Reads an existing file without writing to it. Empty files count as new stores.
SaveError checkExisting(const QString &path, Entity entity, bool &isNew)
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

    auto opened = sqlite::Connection::open(path, sqlite::Connection::Mode::ReadOnly);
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

SaveError createOrMigrate(sqlite::Connection &connection, Entity entity)
{
    auto transaction = sqlite::Transaction::begin(connection);
    if (!transaction)
        return transaction.error();
    const auto version = connection.integer("PRAGMA user_version");
    if (!version)
        return version.error();
    if (version.value() == 0) {
        if (auto error = connection.exec(sqlFor(entity).create.c_str()))
            return error;
    }
    for (qint64 from = std::max<qint64>(version.value(), 1); from < StoreFile::schemaVersion; ++from) {
        if (auto error = connection.exec(upgrades[std::size_t(from - 1)]))
            return error;
    }
    if (version.value() == StoreFile::schemaVersion)
        return std::nullopt; // up to date: nothing to write
    const std::string stamp = "PRAGMA application_id = " + std::to_string(applicationId)
                              + "; PRAGMA user_version = " + std::to_string(StoreFile::schemaVersion);
    if (auto error = connection.exec(stamp.c_str()))
        return error;
    return transaction.value()->commit();
}

SaveError configure(sqlite::Connection &connection)
{
    // FULL: in WAL mode a committed save reaches the disk before save() returns, so an
    // acknowledged save survives a power loss, not only a crash.
    return connection.exec("PRAGMA synchronous = FULL; PRAGMA temp_store = MEMORY");
}

} // namespace

SaveError StoreFile::prepare(const QString &path, Entity entity)
{
    bool isNew = true;
    if (QFileInfo::exists(path)) {
        if (auto error = checkExisting(path, entity, isNew))
            return error;
    } else if (auto error = createOwnerOnly(path)) {
        return error;
    }
    auto opened = sqlite::Connection::open(path, sqlite::Connection::Mode::ReadWrite);
    if (!opened)
        return opened.error();
    sqlite::Connection &connection = *opened.value();
    auto mode = connection.prepare("PRAGMA journal_mode = WAL");
    if (!mode)
        return described(path, mode.error().message);
    auto row = mode.value().step();
    if (!row || !row.value() || mode.value().text(0) != QLatin1StringView("wal"))
        return described(path, QStringLiteral("cannot use a write-ahead log (%1)").arg(connection.errorMessage()));
    mode.value() = {};
    if (auto error = configure(connection))
        return described(path, error->message);
    if (auto error = createOrMigrate(connection, entity))
        return described(path, error->message);
    return std::nullopt;
}

Result<std::unique_ptr<StoreFile>> StoreFile::open(const QString &path, Entity entity)
{
    auto opened = sqlite::Connection::open(path, sqlite::Connection::Mode::ReadWrite);
    if (!opened)
        return opened.error();
    if (auto error = configure(*opened.value()))
        return described(path, error->message);
    return std::unique_ptr<StoreFile>(new StoreFile(std::move(opened).value(), entity));
}

StoreFile::StoreFile(std::unique_ptr<sqlite::Connection> connection, Entity entity)
    : m_connection(std::move(connection))
    , m_entity(entity)
    , m_entityName(entityName(entity).toUtf8())
{
}

Result<StoreFile::Snapshot> StoreFile::loadAll()
{
    sqlite::ReadTransaction snapshot(*m_connection);
    Snapshot result;
    auto token = lastToken();
    if (!token)
        return token.error();
    result.version = token.value();
    auto select = m_connection->cached(sqlFor(m_entity).select.c_str());
    if (!select)
        return select.error();
    sqlite::Statement &statement = *select.value();
    const int attributes = attributeCount(m_entity);
    for (;;) {
        auto row = statement.step();
        if (!row)
            return row.error();
        if (!row.value())
            break;
        Row loaded;
        loaded.key = statement.integer(0);
        loaded.values.reserve(attributes);
        for (int a = 0; a < attributes; ++a)
            loaded.values.append(columnValue(statement, a + 1, attributeInfo(m_entity, a).type));
        result.rows.append(std::move(loaded));
    }
    statement.reset();
    return result;
}

Result<qint64> StoreFile::count()
{
    auto statement = m_connection->cached(sqlFor(m_entity).count.c_str());
    if (!statement)
        return statement.error();
    auto row = statement.value()->step();
    if (!row)
        return row.error();
    const qint64 result = statement.value()->integer(0);
    statement.value()->reset();
    return result;
}

Result<std::unique_ptr<sqlite::Transaction>> StoreFile::begin()
{
    return sqlite::Transaction::begin(*m_connection);
}

Result<qint64> StoreFile::insert(const QVariantList &values, const Stamp &stamp)
{
    auto prepared = m_connection->cached(sqlFor(m_entity).insert.c_str());
    if (!prepared)
        return prepared.error();
    sqlite::Statement &statement = *prepared.value();
    for (int a = 0; a < attributeCount(m_entity); ++a)
        bindValue(statement, a + 1, attributeInfo(m_entity, a).type, values.value(a));
    if (auto error = statement.run())
        return *error;
    const qint64 key = m_connection->lastInsertRowId();
    statement.reset();
    if (auto error = appendHistory(key, values.value(0), HistoryEntry::Kind::Inserted, -1, stamp))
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
    // A clip's position is its rank, renumbered for the whole history at every recording and
    // derived again on every device: logging it would add a thousand rows per copy, forever.
    if (m_entity == Entity::Clip && attribute == ClipAttribute::position)
        return std::nullopt;
    return appendHistory(key, id, HistoryEntry::Kind::Updated, attribute, stamp);
}

SaveError StoreFile::remove(qint64 key, const QVariant &id, const Stamp &stamp)
{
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
