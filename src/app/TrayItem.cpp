#include "app/TrayItem.h"

#include <QMenu>

// Resources of a static library must be registered by name, outside any namespace.
static void initIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace kestrova {

QIcon trayIcon()
{
    initIconResources();
    return QIcon::fromTheme(QStringLiteral("weather-fog"), QIcon(QStringLiteral(":/icons/kestrova.svg")));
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
