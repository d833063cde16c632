#pragma once

#include "model/sync/Hlc.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <vector>

namespace kestrova::sync {

// One field write: record id, field name, new value (null = absent). Field "_deleted" with
// value true deletes the record.
struct SyncOp
{
    QString id;
    QString field;
    QJsonValue value;

    bool operator==(const SyncOp &) const = default;
};

inline const QString deletedField = QStringLiteral("_deleted");

// One local save as it travels: "<checksum> <json>\n", the json being
// {"device": …, "seq": …, "hlc": …, "ops": [[id, field, value], …]}.
struct SyncLine
{
    QString device;
    std::int64_t seq = 0;
    Hlc hlc;
    std::vector<SyncOp> ops;

    bool operator==(const SyncLine &) const = default;
};

// The longest line a reader accepts; anything longer is treated as garbage.
constexpr qsizetype maxLineBytes = 16 * 1024 * 1024;

// A line starts with this many characters of checksum, then a space.
constexpr qsizetype lineChecksumChars = 16;
QByteArray lineChecksum(QByteArrayView json);
// The whole line, newline included.
QByteArray encodeLine(const SyncLine &line);

// Why a reader stopped before the end of the data.
enum class ReadStop { End, Torn, BadChecksum, BadJson, OtherDevice, TooLong };

struct ReadResult
{
    std::vector<SyncLine> lines;
    std::vector<qsizetype> lineEnds; // where each line ends in the data, its newline included
    qsizetype consumed = 0;     // bytes of whole, good lines from the start offset
    QByteArray lastChecksum;    // checksum of the last good line (empty when none)
    ReadStop stop = ReadStop::End;
};

// Reads the good lines of `data` from `offset` on and stops at the first line that is not
// whole, fails its checksum, is not a well-formed line, or was written by another device than
// `device`. Stopping is not an error: a torn line heals when the writer replaces the file.
ReadResult readLines(QByteArrayView data, qsizetype offset, const QString &device);

// Decodes one line without its trailing newline; nullopt when it is not a good line.
std::optional<SyncLine> decodeLine(QByteArrayView line);

} // namespace kestrova::sync
