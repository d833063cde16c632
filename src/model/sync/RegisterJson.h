#pragma once

#include "model/sync/ReplicaState.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <utility>
#include <vector>

namespace kestrova::sync {

// A record's registers as one compact JSON list, [[field, value, hlc, device], …]: the form of
// a snapshot record's "f" and of the mirror state's rows. Written and read by hand, because a
// bootstrap goes through tens of thousands of them and a QJsonDocument per record costs more
// than everything else it does. The text is what QJsonDocument writes for the same list.
QByteArray registersJson(const RecordFields &fields);
// The lines that carried the registers' writes, in the same order, as [seq, …], or one number
// when they are the same line (as a new record's usually are); empty when no line is known
// (registers read from files of an earlier version).
QByteArray seqsJson(const RecordFields &fields);
// Reads such a list or number at `position` (moved past it) for `registers` registers; nullopt
// when it is not one.
std::optional<std::vector<std::int64_t>> readSeqsJson(QByteArrayView json, qsizetype &position, size_t registers);
void appendJsonString(QByteArray &out, QStringView text);

// Hands out one shared copy of each short text it has seen (field names, device ids), so
// that ten thousand records don't each hold their own.
class TextPool
{
public:
    QString text(QByteArrayView utf8);

private:
    std::vector<std::pair<QByteArray, QString>> m_texts;
};

// Reads a register list as registersJson writes it, starting at `position`, which it moves
// past the list. nullopt means "not read here", not "bad": anything outside the compact form
// (numbers, spaces, escaped surrogates, unusual UTF-8) is left to QJsonDocument, so what is
// accepted is exactly what QJsonDocument would accept, with the same values. A register
// whose clock text or device is unfit is refused by the caller, as before.
struct RawRegister
{
    QString field;
    QJsonValue value;
    QString hlc;
    QString device;
};
std::optional<std::vector<RawRegister>> readRegistersJson(QByteArrayView json, qsizetype &position, TextPool &pool);

// Reads one compact JSON string at `position` (on its opening quote), with the same limits.
std::optional<QString> readJsonString(QByteArrayView json, qsizetype &position, TextPool *pool = nullptr);

} // namespace kestrova::sync
