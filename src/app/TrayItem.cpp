#include "app/TrayItem.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace kestrova {

namespace {

QPixmap drawnFog(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(0x5e, 0x6a, 0x78));
    pen.setWidthF(size / 9.0);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const double unit = size / 16.0;
    const double rows[][3] = {{3, 4, 13}, {6, 2, 11}, {9, 5, 14}, {12, 3, 12}};
    for (const auto &row : rows)
        painter.drawLine(QPointF(row[1] * unit, row[0] * unit), QPointF(row[2] * unit, row[0] * unit));
    return pixmap;
}

} // namespace

QIcon trayIcon()
{
    QIcon fallback;
    for (int size : {16, 22, 24, 32, 48, 64})
        fallback.addPixmap(drawnFog(size));
    return QIcon::fromTheme(QStringLiteral("weather-fog"), fallback);
}

TrayItem::TrayItem(QObject *parent)
    : QObject(parent)
    , m_contextMenu(std::make_unique<QMenu>())
{
    m_icon.setIcon(trayIcon());
    m_icon.setToolTip(QStringLiteral("Kestrova"));
    QAction *quit = m_contextMenu->addAction(QStringLiteral("Quit"));
    connect(quit, &QAction::triggered, this, &TrayItem::quitRequested);
    m_icon.setContextMenu(m_contextMenu.get());
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            emit activated(m_icon.geometry());
    });
}

TrayItem::~TrayItem() = default;

void TrayItem::show()
{
    m_icon.show();
}

} // namespace kestrova
