#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace kestrova::sync {

// Why a transport step failed, in plain words for the status line.
struct SyncError
{
    QString message;
};

template <typename T>
class SyncResult
{
public:
    SyncResult(T value) : m_state(std::move(value)) {}
    SyncResult(SyncError error) : m_state(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return ok(); }
    const T &value() const & { return std::get<T>(m_state); }
    T &&value() && { return std::get<T>(std::move(m_state)); }
    const SyncError &error() const { return std::get<SyncError>(m_state); }

private:
    std::variant<T, SyncError> m_state;
};

// Empty on success.
using SyncFailure = std::optional<SyncError>;

struct RemoteEntry
{
    QString name;
    qint64 size = 0;
    bool isDir = false;
    // When the target last wrote the file, by the target's clock (a WebDAV server's, a network
    // share's; on a local disk this computer's); 0 when it doesn't say.
    std::int64_t modifiedMs = 0;
};

// Where the mirror's files live: a folder or a WebDAV collection. Paths are relative to the
// target's root and use '/'. Calls block; the mirror makes them on its own thread.
class SyncTransport
{
public:
    virtual ~SyncTransport() = default;

    // The entries of a folder; a folder that does not exist lists as empty.
    virtual SyncResult<std::vector<RemoteEntry>> list(const QString &dir) = 0;
    // Up to maxBytes from offset (the whole rest when maxBytes < 0).
    virtual SyncResult<QByteArray> read(const QString &path, qint64 offset, qint64 maxBytes) = 0;
    // Replaces the file atomically (a reader sees the old or the new version, never a mix),
    // creating missing parent folders.
    virtual SyncFailure write(const QString &path, const QByteArray &data) = 0;
    // Removing a file that is already gone succeeds.
    virtual SyncFailure remove(const QString &path) = 0;
};

} // namespace kestrova::sync
