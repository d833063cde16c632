#include "app/TrayItem.h"

#include <QImageReader>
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
    // Bitmaps of our SVG icon rendered ahead: loading the SVG engine would add a plug-in load
    // and a rasterisation to every start. Read as PNG, named: a reader left to guess the
    // format loads every image plug-in to ask each whether it can read the file.
    QIcon fallback;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QImageReader reader(QStringLiteral(":/icons/kestrova-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        fallback.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return QIcon::fromTheme(QStringLiteral("weather-fog"), fallback);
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
