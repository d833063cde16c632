#include "app/InstanceService.h"

#include "app/CommandPayload.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTimer>

#include <utility>

#include <unistd.h>

namespace kestrova {

const QString InstanceService::objectPath = QStringLiteral("/io/kestrova/Kestrova");
const QString InstanceService::interfaceName = QStringLiteral("io.kestrova.Kestrova");

InstanceService::InstanceService(QObject *parent)
    : QObject(parent)
{
}

bool InstanceService::callerAllowed()
{
    if (!calledFromDBus())
        return true;
    const auto uid = connection().interface()->serviceUid(message().service());
    if (uid.isValid() && uid.value() == ::getuid())
        return true;
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Kestrova serves only its own user"));
    return false;
}

void InstanceService::Menu()
{
    if (callerAllowed())
        whenReady([this] { emit menuRequested(); });
}

void InstanceService::ActivationToken(const QString &token)
{
    if (callerAllowed())
        whenReady([this, token] { emit activationTokenGiven(token); });
}

void InstanceService::Add()
{
    if (callerAllowed())
        whenReady([this] { emit addRequested(); });
}

void InstanceService::Editor()
{
    if (callerAllowed())
        whenReady([this] { emit editorRequested(); });
}

void InstanceService::Settings()
{
    if (callerAllowed())
        whenReady([this] { emit settingsRequested(); });
}

void InstanceService::Quit()
{
    if (!callerAllowed())
        return;
    // After the reply is on its way: the caller then waits for the name to go.
    whenReady([this] { QTimer::singleShot(0, this, &InstanceService::quitRequested); });
}

int InstanceService::Execute(const QStringList &arguments, const QDBusUnixFileDescriptor &input,
                             const QDBusUnixFileDescriptor &output, QString &error)
{
    if (!callerAllowed())
        return int(ExitCode::Failure);
    QByteArray bytes;
    if (auto problem = readPayload(input.fileDescriptor(), maxCommandInput, bytes)) {
        error = QStringLiteral("cannot read the command's input: %1").arg(*problem);
        return int(ExitCode::BadInput);
    }
    if (m_ready || !calledFromDBus())
        return run(arguments, bytes, output, error);
    setDelayedReply(true);
    whenReady([this, call = message(), bus = connection(), arguments, bytes, output]() mutable {
        QString heldError;
        const int code = run(arguments, bytes, output, heldError);
        bus.send(call.createReply(QVariantList{code, heldError}));
    });
    return 0; // the reply goes later
}

int InstanceService::run(const QStringList &arguments, const QByteArray &input, const QDBusUnixFileDescriptor &output,
                         QString &error)
{
    const ParsedCommand parsed = parseCommandLine(arguments);
    const Command *command = std::get_if<Command>(&parsed);
    if (!command || !isDataCommand(command->kind)) {
        error = QStringLiteral("not a data command: %1").arg(arguments.join(QLatin1Char(' ')));
        return int(ExitCode::Usage);
    }
    if (!m_runner) {
        error = QStringLiteral("the library is not available in the running Kestrova");
        return int(ExitCode::Failure);
    }
    CommandOutcome outcome = m_runner(*command, input);
    if (auto problem = writePayload(output.fileDescriptor(), outcome.output)) {
        error = QStringLiteral("cannot hand over the command's output: %1").arg(*problem);
        return int(ExitCode::Failure);
    }
    error = std::move(outcome.error);
    return int(outcome.code);
}

void InstanceService::whenReady(std::function<void()> call)
{
    if (m_ready)
        call();
    else
        m_held.append(std::move(call));
}

void InstanceService::setReady()
{
    m_ready = true;
    for (const auto &call : std::exchange(m_held, {}))
        call();
}

} // namespace kestrova
