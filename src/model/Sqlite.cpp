#include "model/Sqlite.h"

#include <QUrl>

#include <sqlite3.h>

#include <utility>

namespace kestrova::sqlite {

Statement::Statement(Statement &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
    , m_statement(std::exchange(other.m_statement, nullptr))
{
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_db = std::exchange(other.m_db, nullptr);
        m_statement = std::exchange(other.m_statement, nullptr);
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

void Statement::bindNull(int index)
{
    sqlite3_bind_null(m_statement, index);
}

void Statement::bind(int index, qint64 value)
{
    sqlite3_bind_int64(m_statement, index, value);
}

void Statement::bind(int index, const QString &text)
{
    // Bound as UTF-16 with an explicit length: embedded NULs survive, and no terminator is needed.
    sqlite3_bind_text16(m_statement, index, text.isNull() ? static_cast<const void *>(u"") : static_cast<const void *>(text.utf16()),
                        int(text.size() * qsizetype(sizeof(char16_t))), SQLITE_TRANSIENT);
}

void Statement::bindUtf8(int index, const QByteArray &text)
{
    sqlite3_bind_text(m_statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

Result<bool> Statement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    return StoreError{QString::fromUtf8(sqlite3_errmsg(m_db))};
}

SaveError Statement::run()
{
    for (;;) {
        auto row = step();
        if (!row)
            return row.error();
        if (!row.value())
            return std::nullopt;
    }
}

void Statement::reset()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

qint64 Statement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

QString Statement::text(int column) const
{
    if (isNull(column))
        return {};
    const void *data = sqlite3_column_text16(m_statement, column);
    const int bytes = sqlite3_column_bytes16(m_statement, column);
    if (!data)
        return QString(QLatin1StringView(""));
    return QString(static_cast<const QChar *>(data), bytes / int(sizeof(QChar)));
}

Result<std::unique_ptr<Connection>> Connection::open(const QString &path, Mode mode)
{
    // Without memory statistics SQLite's allocator takes no global lock (saves contend less).
    static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Q_UNUSED(configured);
    const int flags = (mode == Mode::ReadWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY)
                      | (mode == Mode::Unchanging ? SQLITE_OPEN_URI : 0) | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    const QByteArray name = mode == Mode::Unchanging
                                ? QUrl::fromLocalFile(path).toEncoded() + "?immutable=1"
                                : path.toUtf8();
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        StoreError error{QStringLiteral("%1: %2").arg(path, QString::fromUtf8(db ? sqlite3_errmsg(db)
                                                                                 : sqlite3_errstr(rc)))};
        sqlite3_close(db);
        return error;
    }
    sqlite3_busy_timeout(db, 10000);
    return std::unique_ptr<Connection>(new Connection(db));
}

Connection::~Connection()
{
    m_cache.clear();
    sqlite3_close(m_db);
}

SaveError Connection::exec(const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return std::nullopt;
    StoreError error{QString::fromUtf8(message ? message : sqlite3_errmsg(m_db))};
    sqlite3_free(message);
    return error;
}

Result<Statement *> Connection::cached(const char *sql)
{
    auto found = m_cache.find(sql);
    if (found != m_cache.end()) {
        found->second->reset();
        return found->second.get();
    }
    auto statement = prepare(sql);
    if (!statement)
        return statement.error();
    auto stored = std::make_unique<Statement>(std::move(statement).value());
    Statement *pointer = stored.get();
    m_cache.emplace(sql, std::move(stored));
    return pointer;
}

Result<Statement> Connection::prepare(const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
        return error("prepare");
    return Statement(m_db, statement);
}

Result<qint64> Connection::integer(const char *sql)
{
    auto statement = prepare(sql);
    if (!statement)
        return statement.error();
    auto row = statement.value().step();
    if (!row)
        return row.error();
    return row.value() ? statement.value().integer(0) : 0;
}

namespace {

void callLookup(sqlite3_context *context, int, sqlite3_value **arguments)
{
    const auto &lookup = *static_cast<const Connection::Lookup *>(sqlite3_user_data(context));
    if (const std::optional<qint64> value = lookup(sqlite3_value_int64(arguments[0])))
        sqlite3_result_int64(context, *value);
    else
        sqlite3_result_null(context);
}

} // namespace

SaveError Connection::defineLookup(const char *name, Lookup lookup)
{
    auto held = std::make_unique<Lookup>(std::move(lookup));
    if (sqlite3_create_function_v2(m_db, name, 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, held.get(), callLookup, nullptr,
                                   nullptr, nullptr)
        != SQLITE_OK)
        return error("cannot define a function");
    m_lookups.push_back(std::move(held));
    return std::nullopt;
}

void Connection::releaseMemory()
{
    sqlite3_db_release_memory(m_db);
}

qint64 Connection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int Connection::changes() const
{
    return sqlite3_changes(m_db);
}

QString Connection::errorMessage() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

StoreError Connection::error(const char *what) const
{
    return StoreError{QStringLiteral("%1: %2").arg(QLatin1StringView(what), errorMessage())};
}

Result<std::unique_ptr<Transaction>> Transaction::begin(Connection &connection)
{
    if (auto error = connection.exec("BEGIN IMMEDIATE"))
        return *error;
    return std::unique_ptr<Transaction>(new Transaction(connection));
}

Transaction::~Transaction()
{
    if (m_open)
        m_connection.exec("ROLLBACK");
}

SaveError Transaction::commit()
{
    if (auto error = m_connection.exec("COMMIT")) {
        return error; // still open: the destructor rolls back
    }
    m_open = false;
    return std::nullopt;
}

ReadTransaction::ReadTransaction(Connection &connection)
    : m_connection(connection)
{
    m_connection.exec("BEGIN DEFERRED");
}

ReadTransaction::~ReadTransaction()
{
    m_connection.exec("COMMIT");
}

} // namespace kestrova::sqlite
