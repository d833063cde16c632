#include "editor/RowDragData.h"

#include <QCoreApplication>
#include <QMimeData>

namespace kestrova {

namespace {

const QString rowDragFormat = QStringLiteral("application/x-kestrova-row-drag");

QByteArray mark(qint64 process, quint64 serial)
{
    return QByteArray::number(process) + ':' + QByteArray::number(serial);
}

} // namespace

QMimeData *rowDragData(const QString &text, quint64 serial)
{
    auto *data = new QMimeData;
    data->setText(text);
    data->setData(rowDragFormat, mark(QCoreApplication::applicationPid(), serial));
    return data;
}

std::optional<quint64> rowDragSerial(const QMimeData *data)
{
    if (!data || !data->hasFormat(rowDragFormat))
        return std::nullopt;
    const QList<QByteArray> parts = data->data(rowDragFormat).split(':');
    bool ok = false;
    const quint64 serial = parts.size() == 2 ? parts[1].toULongLong(&ok) : 0;
    if (!ok || parts[0] != QByteArray::number(QCoreApplication::applicationPid()))
        return std::nullopt;
    return serial;
}

} // namespace kestrova
