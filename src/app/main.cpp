#include "app/CommandLine.h"
#include "app/CommandLineClient.h"
#include "app/DataCommands.h"
#include "app/DesktopDoctor.h"
#include "app/InstanceService.h"
#include "app/Application.h"
#include "app/SingleInstance.h"
#include "platform/ApplicationId.h"

#include <QApplication>

#include <cstdio>

namespace {

void describeApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Kestrova"));
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTROVA_VERSION));
    // Docks and the desktop's switcher find our launcher by it (and by StartupWMClass there).
    QGuiApplication::setDesktopFileName(kestrova::applicationId);
}

int startTray(int argc, char *argv[])
{
    // Windows go through XWayland too, so global shortcuts and key synthesis keep working.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    if (qgetenv("QT_QPA_PLATFORM") == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "kestrova: no X display to show the tray on (DISPLAY is not set)\n");
        return int(kestrova::ExitCode::Failure);
    }
    QApplication application(argc, argv);
    describeApplication();
    QApplication::setQuitOnLastWindowClosed(false);

    kestrova::InstanceService service;
    kestrova::SingleInstance instance;
    if (!instance.claim(&service, kestrova::InstanceService::objectPath)) {
        std::printf("Kestrova is already running.\n");
        return 0;
    }

    kestrova::Application app;
    app.serve(service);
    QObject::connect(&app, &kestrova::Application::quitRequested, &application, &QApplication::quit);
    app.buildScenes();
    service.setReady();
    return QApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const kestrova::ParsedCommand parsed = kestrova::parseCommandLine(arguments);
    if (const auto *error = std::get_if<kestrova::UsageError>(&parsed)) {
        std::fprintf(stderr, "kestrova: %s\n%s\n", qPrintable(error->message),
                     qPrintable(kestrova::usageLine(error->topic)));
        return int(kestrova::ExitCode::Usage);
    }
    const auto &command = std::get<kestrova::Command>(parsed);
    if (command.kind == kestrova::CommandKind::Start)
        return startTray(argc, argv);

    QCoreApplication application(argc, argv);
    describeApplication();
    if (command.kind == kestrova::CommandKind::Doctor) {
        std::fputs(qPrintable(kestrova::desktopDoctorText()), stdout);
        return int(kestrova::ExitCode::Ok);
    }
    return kestrova::runCommand(command, arguments, kestrova::runDataCommandOnStore);
}
