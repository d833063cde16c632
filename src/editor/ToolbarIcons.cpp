#include "editor/ToolbarIcons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

#include <functional>

namespace kestrova {

namespace {

// Draws on a 16 × 16 grid, scaled to each size.
using Drawing = std::function<void(QPainter &)>;

QIcon drawn(const Drawing &draw)
{
    QIcon icon;
    const QColor ink = QApplication::palette().color(QPalette::WindowText);
    for (const int size : {16, 22, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 16.0, size / 16.0);
        painter.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        draw(painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void plus(QPainter &painter, QPointF centre, qreal half)
{
    painter.drawLine(centre - QPointF(half, 0), centre + QPointF(half, 0));
    painter.drawLine(centre - QPointF(0, half), centre + QPointF(0, half));
}

QIcon themed(const QString &name, const Drawing &draw)
{
    const QIcon fromTheme = QIcon::fromTheme(name);
    return fromTheme.isNull() ? drawn(draw) : fromTheme;
}

} // namespace

QIcon addSnippetIcon()
{
    return themed(QStringLiteral("list-add"), [](QPainter &painter) { plus(painter, {8, 8}, 5.5); });
}

QIcon addFolderIcon()
{
    return themed(QStringLiteral("folder-new"), [](QPainter &painter) {
        QPainterPath folder;
        folder.moveTo(1.5, 3.5);
        folder.lineTo(6, 3.5);
        folder.lineTo(7.5, 5);
        folder.lineTo(14.5, 5);
        folder.lineTo(14.5, 13.5);
        folder.lineTo(1.5, 13.5);
        folder.closeSubpath();
        painter.drawPath(folder);
        plus(painter, {8, 9.25}, 2.5);
    });
}

QIcon deleteIcon()
{
    return themed(QStringLiteral("edit-delete"), [](QPainter &painter) {
        painter.drawLine(QPointF(2.5, 4), QPointF(13.5, 4)); // the lid
        painter.drawLine(QPointF(6, 4), QPointF(6.5, 2));
        painter.drawLine(QPointF(6.5, 2), QPointF(9.5, 2));
        painter.drawLine(QPointF(9.5, 2), QPointF(10, 4));
        QPainterPath can;
        can.moveTo(4, 4);
        can.lineTo(4.75, 14);
        can.lineTo(11.25, 14);
        can.lineTo(12, 4);
        painter.drawPath(can);
        painter.drawLine(QPointF(6.75, 6.5), QPointF(7, 11.5));
        painter.drawLine(QPointF(9.25, 6.5), QPointF(9, 11.5));
    });
}

} // namespace kestrova
