#include "menu/MenuRowWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>

namespace kestrova {

namespace {

constexpr int rowMargin = 10;

// The style's right arrow, drawn once for all rows of all openings. Drawn, not taken from the
// style's icon: that one is a PNG decoded again for every row, and its first decoding loads
// every image plug-in.
QPixmap chevronPixmap(const QWidget &row, int size)
{
    const qreal ratio = row.devicePixelRatioF();
    const QString key = QStringLiteral("kestrova-menu-chevron-%1-%2-%3")
                            .arg(size)
                            .arg(ratio)
                            .arg(row.palette().color(QPalette::WindowText).name());
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = QPixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOption option;
    option.initFrom(&row);
    option.rect = QRect(0, 0, size, size);
    option.state = QStyle::State_Enabled;
    row.style()->drawPrimitive(QStyle::PE_IndicatorArrowRight, &option, &painter, &row);
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace

MenuRowWidget::MenuRowWidget(const QString &text, bool chevron, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_label(new QLabel(text, this))
{
    m_layout->setContentsMargins(rowMargin, rowMargin, rowMargin, rowMargin);
    m_label->setMinimumWidth(m_label->sizeHint().width());
    m_layout->addWidget(m_label, 1);
    if (chevron) {
        auto *arrow = new QLabel(this);
        const int size = m_label->fontMetrics().height();
        arrow->setPixmap(chevronPixmap(*this, size));
        m_layout->addWidget(arrow);
    }
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString MenuRowWidget::text() const
{
    return m_label->text();
}

void MenuRowWidget::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    m_label->setForegroundRole(highlighted ? QPalette::HighlightedText : QPalette::WindowText);
    update();
}

void MenuRowWidget::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    emit hovered(true);
}

void MenuRowWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    emit hovered(false);
}

void MenuRowWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void MenuRowWidget::paintEvent(QPaintEvent *)
{
    if (!m_highlighted)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Highlight));
}

} // namespace kestrova
