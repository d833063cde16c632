#include "app/Kestrova_MacApp.h"
#include "app/SingleInstance.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Windows go through XWayland too, so global shortcuts and key synthesis keep working.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrova"));
    QApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QApplication::setQuitOnLastWindowClosed(false);

    kestrova::SingleInstance instance;
    if (!instance.claim()) {
        std::printf("Kestrova is already running.\n");
        return 0;
    }

    kestrova::Kestrova_MacApp app;
    QObject::connect(&app, &kestrova::Kestrova_MacApp::quitRequested, &application, &QApplication::quit);
    app.buildScenes();
    return QApplication::exec();
}
