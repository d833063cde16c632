#include "menu/ClipRowDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace kestrova {
namespace {

constexpr int spacing = 8;
constexpr int buttonPadding = 10;
constexpr int symbolSize = 18;
constexpr int maxLines = 2;

const QString cancelText = QStringLiteral("Cancel");
const QString confirmText = QStringLiteral("Confirm?");

int buttonHeight(const QFontMetrics &metrics) { return metrics.height() + 8; }

QRect buttonRect(const QFontMetrics &metrics, const QString &text, int right, int centreY)
{
    const int width = metrics.horizontalAdvance(text) + 2 * buttonPadding;
    const int height = buttonHeight(metrics);
    return {right - width + 1, centreY - height / 2, width, height};
}

// The row text broken into at most two lines, the last one elided when more would follow.
QStringList textLines(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            const QFontMetrics metrics(font);
            lines << metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

void drawButton(QPainter &painter, const QRect &rect, const QColor &tint, const QString &text)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(rect, 6, 6);
    painter.setPen(Qt::white);
    painter.drawText(rect, Qt::AlignCenter, text);
}

void drawDeleteSymbol(QPainter &painter, const QRect &rect, const QColor &fill, const QColor &cross)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(rect);
    const QRectF arms = QRectF(rect).adjusted(5.5, 5.5, -5.5, -5.5);
    painter.setPen(QPen(cross, 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(arms.topLeft(), arms.bottomRight());
    painter.drawLine(arms.topRight(), arms.bottomLeft());
}

} // namespace

ClipRowLayout clipRowLayout(const QRect &row, const QFontMetrics &metrics, bool selected, bool confirming)
{
    const QRect inner = row.adjusted(clipRowMargin, clipRowMargin, -clipRowMargin, -clipRowMargin);
    const int centreY = inner.center().y();
    ClipRowLayout layout;
    int textRight = inner.right();
    if (confirming) {
        layout.confirm = buttonRect(metrics, confirmText, inner.right(), centreY);
        layout.cancel = buttonRect(metrics, cancelText, layout.confirm.left() - spacing, centreY);
        textRight = layout.cancel.left() - spacing;
    } else if (selected) {
        layout.deleteButton = QRect(inner.right() - symbolSize + 1, centreY - symbolSize / 2, symbolSize, symbolSize);
        textRight = layout.deleteButton.left() - spacing;
    }
    layout.text = QRect(QPoint(inner.left(), inner.top()), QPoint(std::max(inner.left(), textRight), inner.bottom()));
    return layout;
}

void ClipRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool selected = index.data(ClipSelectedRole).toBool();
    const bool confirming = index.data(ClipConfirmDeleteRole).toBool();
    const QPalette &palette = option.palette;
    const QFontMetrics metrics(option.font);
    const ClipRowLayout layout = clipRowLayout(option.rect, metrics, selected, confirming);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (selected)
        painter->fillRect(option.rect, palette.color(QPalette::Highlight));

    painter->setFont(option.font);
    painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QStringList lines = textLines(index.data(Qt::DisplayRole).toString(), option.font, layout.text.width());
    const int lineHeight = metrics.lineSpacing();
    int y = layout.text.center().y() - int(lines.size()) * lineHeight / 2;
    for (const QString &line : lines) {
        painter->drawText(QRect(layout.text.left(), y, layout.text.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }

    if (confirming) {
        drawButton(*painter, layout.cancel, QColor(0, 0, 0, 220), cancelText);
        drawButton(*painter, layout.confirm, QColor(255, 45, 85), confirmText);
    } else if (selected) {
        drawDeleteSymbol(*painter, layout.deleteButton, palette.color(QPalette::HighlightedText),
                         palette.color(QPalette::Highlight));
    }

    painter->setPen(QPen(palette.color(QPalette::Mid), 0));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

QSize ClipRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // One line when the text fits the full row width, else two; the buttons fit either, so a
    // row keeps its height when it is selected or asks for confirmation. Measuring the advance
    // instead of breaking lines keeps the layout of a thousand rows within a frame.
    const QFontMetrics metrics(option.font);
    const int width = option.rect.width() > 0 ? option.rect.width() : 300;
    const int textWidth = width - 2 * clipRowMargin;
    const int lines = metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) <= textWidth ? 1 : maxLines;
    return {width, std::max(lines * metrics.lineSpacing(), buttonHeight(metrics)) + 2 * clipRowMargin + 1};
}

} // namespace kestrova
