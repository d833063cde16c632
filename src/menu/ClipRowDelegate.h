#pragma once

#include <QRect>
#include <QStyledItemDelegate>

class QFontMetrics;

namespace kestrova {

// Item roles a history list model answers besides the display text and the tooltip.
enum ClipRole {
    ClipSelectedRole = Qt::UserRole + 1, // bool: the row's clip is the selected clip
    ClipConfirmDeleteRole,               // bool: the row asks to confirm a delete
};

// Where the parts of one history row go, for drawing and for hit testing alike.
struct ClipRowLayout
{
    QRect text;
    QRect deleteButton; // the "multiply.circle.fill" symbol; empty unless selected and not confirming
    QRect cancel;       // "Cancel"; empty unless confirming
    QRect confirm;      // "Confirm?"; empty unless confirming
};

inline constexpr int clipRowMargin = 7;

ClipRowLayout clipRowLayout(const QRect &row, const QFontMetrics &metrics, bool selected, bool confirming);

// Draws one history row: the row text in at most two lines, the accent background while
// selected, the delete symbol or the two confirmation buttons, and a divider below.
class ClipRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace kestrova
