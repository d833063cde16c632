#include "app/TrayItem.h"

#include "platform/BitmapIcon.h"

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
    return QIcon::fromTheme(QStringLiteral("weather-fog"), bitmapIcon(QStringLiteral(":/icons/kestrova")));
}

TrayItem::TrayItem(const QList<TrayCommand> &commands, QObject *parent)
    : QObject(parent)
    , m_contextMenu(std::make_unique<QMenu>())
{
    m_icon.setIcon(trayIcon());
    m_icon.setToolTip(QStringLiteral("Kestrova"));
    for (const TrayCommand &command : commands) {
        if (command.text.isEmpty())
            m_contextMenu->addSeparator();
        else
            connect(m_contextMenu->addAction(command.text), &QAction::triggered, this, command.run);
    }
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
