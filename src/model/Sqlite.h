#pragma once

#include "model/StoreError.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kestrova::sqlite {

// Thin RAII layer over the SQLite C API. A Connection is used by one thread only; its
// statements are prepared once and reused (Connection::cached). Text is bound with its
// length, so NUL characters and any Unicode round-trip exactly.

class Statement
{
public:
    Statement() = default;
    Statement(sqlite3 *db, sqlite3_stmt *statement) : m_db(db), m_statement(statement) {}
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();

    // Binding (1-based, as in SQL). Text is always bound as text (a null QString as "").
    void bindNull(int index);
    void bind(int index, qint64 value);
    void bind(int index, const QString &text);
    // UTF-8 text: cheaper for the store's own short texts (ids, names), which are stored as UTF-8.
    void bindUtf8(int index, const QByteArray &text);

    // Runs one step: true when a row is ready, false when done; an error otherwise.
    Result<bool> step();
    // Runs to completion (statements without result rows).
    SaveError run();
    // Clears bindings and rewinds, ready for the next use.
    void reset();

    bool isNull(int column) const;
    qint64 integer(int column) const;
    QString text(int column) const; // a null QString for SQL NULL

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
};

class Connection
{
public:
    // Unchanging: the main file read as it stands, without the shared-memory file that reading
    // a write-ahead log needs (a read-only folder, a full disk); only for a file no one writes
    // and whose log holds nothing.
    enum class Mode { ReadOnly, ReadWrite, Unchanging };

    static Result<std::unique_ptr<Connection>> open(const QString &path, Mode mode);
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection();

    // Runs one or more statements that return no rows of interest.
    SaveError exec(const char *sql);
    // A statement prepared on first use and kept for the connection's life; reset before return.
    Result<Statement *> cached(const char *sql);
    // A statement for one use.
    Result<Statement> prepare(const char *sql);
    // The single integer a query such as "PRAGMA user_version" returns.
    Result<qint64> integer(const char *sql);
    // Makes `name(key)` callable from this connection's own statements (not from triggers or
    // views): the integer lookup returns, or NULL where it returns nothing. For one statement
    // that applies many values computed here, instead of one statement per row.
    using Lookup = std::function<std::optional<qint64>(qint64)>;
    SaveError defineLookup(const char *name, Lookup lookup);

    qint64 lastInsertRowId() const;
    // Gives the pages the connection keeps cached back to the heap; it reads them again as needed.
    void releaseMemory();
    int changes() const;
    QString errorMessage() const;
    StoreError error(const char *what) const;
    sqlite3 *handle() const { return m_db; }

private:
    explicit Connection(sqlite3 *db) : m_db(db) {}

    sqlite3 *m_db;
    std::unordered_map<const char *, std::unique_ptr<Statement>> m_cache;
    std::vector<std::unique_ptr<Lookup>> m_lookups; // SQLite holds their addresses

};

// BEGIN IMMEDIATE on construction; rolled back on destruction unless commit() succeeded.
class Transaction
{
public:
    static Result<std::unique_ptr<Transaction>> begin(Connection &connection);
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    ~Transaction();

    SaveError commit();

private:
    explicit Transaction(Connection &connection) : m_connection(connection) {}

    Connection &m_connection;
    bool m_open = true;
};

// A read snapshot (BEGIN DEFERRED … COMMIT): every query inside sees the same state.
class ReadTransaction
{
public:
    explicit ReadTransaction(Connection &connection);
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;
    ~ReadTransaction();

private:
    Connection &m_connection;
};

} // namespace kestrova::sqlite
