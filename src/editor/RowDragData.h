#pragma once

#include <QString>

#include <optional>

class QMimeData;

namespace kestrova {

// The data of a drag that starts on a row of the editor's list: plain text, so the row can be
// dropped into any application, plus a private mark (this process and the drag's serial) that
// tells the editor's own drop zones the drag is theirs.
QMimeData *rowDragData(const QString &text, quint64 serial);

// The serial of a row drag started by this process, or none for anything else.
std::optional<quint64> rowDragSerial(const QMimeData *data);

} // namespace kestrova
