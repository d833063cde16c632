#include "platform/SwitchButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>

namespace kestrova {

namespace {
constexpr int trackWidth = 38;
constexpr int trackHeight = 22;
constexpr int gap = 12;

// The track when off: the text colour faded into the window's, so it reads on light and dark
// backgrounds alike (the palette's Mid is close to the window in dark themes).
QColor offTrack(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Window);
    const QColor text = palette.color(QPalette::WindowText);
    constexpr double share = 0.55;
    return QColor::fromRgbF(float(window.redF() + (text.redF() - window.redF()) * share),
                            float(window.greenF() + (text.greenF() - window.greenF()) * share),
                            float(window.blueF() + (text.blueF() - window.blueF()) * share));
}
} // namespace

SwitchButton::SwitchButton(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setCheckable(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

QSize SwitchButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QRect textBox = metrics.boundingRect(QRect(0, 0, 320, 1000), Qt::TextWordWrap, text());
    const int textWidth = text().isEmpty() ? 0 : textBox.width() + gap;
    return {textWidth + trackWidth + 4, std::max(trackHeight + 4, textBox.height() + 4)};
}

QSize SwitchButton::minimumSizeHint() const
{
    return {trackWidth + 4, trackHeight + 4};
}

bool SwitchButton::hitButton(const QPoint &position) const
{
    return rect().contains(position);
}

void SwitchButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(width() - trackWidth - 2, (height() - trackHeight) / 2.0, trackWidth, trackHeight);

    const QRect textRect(0, 0, int(track.left()) - gap, height());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());

    QColor on = palette().color(QPalette::Highlight);
    QColor off = offTrack(palette());
    QColor fill = isChecked() ? on : off;
    if (!isEnabled())
        fill.setAlpha(110);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, trackHeight / 2.0, trackHeight / 2.0);

    const qreal knob = trackHeight - 4;
    const qreal x = isChecked() ? track.right() - knob - 2 : track.left() + 2;
    QColor knobColor = Qt::white;
    if (!isEnabled())
        knobColor.setAlpha(180);
    painter.setBrush(knobColor);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));

    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.drawRoundedRect(track.adjusted(-2, -2, 2, 2), trackHeight / 2.0 + 2, trackHeight / 2.0 + 2);
    }
}

} // namespace kestrova
