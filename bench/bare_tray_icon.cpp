// A tray icon and nothing else, on the same platform plugin as Kestrova: what Qt Widgets alone
// keeps resident at idle. bench/memory.sh measures it in the same run as the floor that
// Kestrova's idle memory is compared with.
#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::darkCyan);
    QSystemTrayIcon icon{QIcon(pixmap)};
    icon.show();
    return QApplication::exec();
}
