#include "app/CommandLineClient.h"

#include "app/CommandPayload.h"
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDeadlineTimer>
#include <QFile>
#include <QSaveFile>
#include <QThread>

#include <limits>

#include <sys/stat.h>

namespace kestrova {

namespace {

constexpr int callTimeoutMs = 120 * 1000; // an import of a big file may take a while
constexpr int quitWaitMs = 10 * 1000;

int failWith(const CommandStreams &streams, ExitCode code, const QString &message)
{
    std::fprintf(streams.err, "kestrova: %s\n", qPrintable(message));
    return int(code);
}

QDBusMessage instanceCall(const QString &method)
{
    return QDBusMessage::createMethodCall(SingleInstance::serviceName, InstanceService::objectPath,
                                          InstanceService::interfaceName, method);
}

const char *methodFor(CommandKind kind)
{
    switch (kind) {
    case CommandKind::Menu:
        return "Menu";
    case CommandKind::Add:
        return "Add";
    case CommandKind::Editor:
        return "Editor";
    case CommandKind::Settings:
        return "Settings";
    default:
        return "Quit";
    }
}

// A desktop that started us from a binding gave us a token to activate a window with; the window
// opens in the running instance, which gets it first (messages keep their order on one connection).
void passOnActivationToken(QDBusConnection &bus)
{
    QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    if (token.isEmpty())
        token = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    if (token.isEmpty())
        return;
    QDBusMessage call = instanceCall(QStringLiteral("ActivationToken"));
    call << token;
    call.setAutoStartService(false);
    bus.send(call);
}

bool instanceGone(QDBusConnection &bus)
{
    return !bus.interface()->isServiceRegistered(SingleInstance::serviceName).value();
}

int forwardToInstance(const Command &command, const CommandStreams &streams)
{
    if (SingleInstance::presence() != SingleInstance::Presence::OnSessionBus)
        return failWith(streams, ExitCode::NotRunning, QStringLiteral("Kestrova is not running"));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (command.kind == CommandKind::Menu || command.kind == CommandKind::Add)
        passOnActivationToken(bus);
    const QDBusMessage reply = bus.call(instanceCall(QLatin1String(methodFor(command.kind))), QDBus::Block,
                                        callTimeoutMs);
    const bool quitting = command.kind == CommandKind::Quit;
    if (reply.type() == QDBusMessage::ErrorMessage && !(quitting && instanceGone(bus)))
        return failWith(streams, ExitCode::Failure, reply.errorMessage());
    if (!quitting)
        return int(ExitCode::Ok);
    const QDeadlineTimer deadline(quitWaitMs);
    while (!instanceGone(bus)) {
        if (deadline.hasExpired())
            return failWith(streams, ExitCode::Failure, QStringLiteral("Kestrova did not quit"));
        QThread::msleep(20);
    }
    return int(ExitCode::Ok);
}

CommandOutcome executeInInstance(const QStringList &arguments, const QByteArray &input)
{
    const PayloadFile in;
    const PayloadFile out;
    for (const PayloadFile *file : {&in, &out}) {
        if (file->descriptor() < 0)
            return {ExitCode::Failure, {}, QStringLiteral("cannot make a file for the command: %1").arg(file->error())};
    }
    if (auto problem = writePayload(in.descriptor(), input))
        return {ExitCode::Failure, {}, QStringLiteral("cannot hand over the input: %1").arg(*problem)};
    QDBusMessage call = instanceCall(QStringLiteral("Execute"));
    call << arguments << QVariant::fromValue(QDBusUnixFileDescriptor(in.descriptor()))
         << QVariant::fromValue(QDBusUnixFileDescriptor(out.descriptor()));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return {ExitCode::Failure, {}, QStringLiteral("the running Kestrova did not answer: %1").arg(reply.errorMessage())};
    const QList<QVariant> values = reply.arguments();
    if (values.size() != 2)
        return {ExitCode::Failure, {}, QStringLiteral("the running Kestrova gave an unexpected answer")};
    CommandOutcome outcome{ExitCode(values.at(0).toInt()), {}, values.at(1).toString()};
    if (auto problem = readPayload(out.descriptor(), std::numeric_limits<qint64>::max(), outcome.output))
        return {ExitCode::Failure, {}, QStringLiteral("cannot read the answer: %1").arg(*problem)};
    return outcome;
}

// The bytes a data command reads: the import file, or standard input for snippet add.
std::optional<QString> readCommandInput(const Command &command, const CommandStreams &streams, QByteArray &input)
{
    const bool fromStdin = command.kind == CommandKind::SnippetAdd
                           || (command.kind == CommandKind::Import && command.file == QLatin1String("-"))
                           || (command.kind == CommandKind::Sync && command.syncUser);
    if (command.kind != CommandKind::Import && !fromStdin)
        return std::nullopt;
    QFile file;
    const bool opened = fromStdin ? file.open(streams.in, QIODevice::ReadOnly)
                                  : (file.setFileName(command.file), file.open(QIODevice::ReadOnly));
    const QString name = fromStdin ? QStringLiteral("standard input") : command.file;
    if (!opened)
        return QStringLiteral("cannot read %1: %2").arg(name, file.errorString());
    if (auto problem = readLimited(file, maxCommandInput, input))
        return QStringLiteral("cannot read %1: %2").arg(name, *problem);
    return std::nullopt;
}

int writeCommandOutput(const Command &command, const CommandOutcome &outcome, const CommandStreams &streams)
{
    if (command.kind != CommandKind::Export || command.file == QLatin1String("-")) {
        std::fwrite(outcome.output.constData(), 1, size_t(outcome.output.size()), streams.out);
        return std::fflush(streams.out) == 0 ? int(ExitCode::Ok)
                                             : failWith(streams, ExitCode::Failure, QStringLiteral("cannot write the output"));
    }
    // It holds the whole library and history: the user's alone, whatever the umask or the
    // mode of the file it replaces.
    QSaveFile file(command.file);
    const bool opened = file.open(QIODevice::WriteOnly) && ::fchmod(file.handle(), S_IRUSR | S_IWUSR) == 0;
    if (!opened || file.write(outcome.output) != outcome.output.size() || !file.commit())
        return failWith(streams, ExitCode::Failure, QStringLiteral("cannot write %1: %2").arg(command.file, file.errorString()));
    return int(ExitCode::Ok);
}

int runDataCommand(const Command &command, const QStringList &arguments, const DataCommandRunner &runLocally,
                   const CommandStreams &streams)
{
    QByteArray input;
    if (auto problem = readCommandInput(command, streams, input))
        return failWith(streams, ExitCode::BadInput, *problem);
    CommandOutcome outcome;
    switch (SingleInstance::presence()) {
    case SingleInstance::Presence::OnSessionBus:
        outcome = executeInInstance(arguments, input);
        break;
    case SingleInstance::Presence::NotRunning:
        outcome = runLocally(command, input);
        break;
    case SingleInstance::Presence::Unreachable:
        return failWith(streams, ExitCode::Failure,
                        QStringLiteral("Kestrova is running but cannot be reached without a session bus"));
    }
    if (outcome.code != ExitCode::Ok)
        return failWith(streams, outcome.code, outcome.error);
    return writeCommandOutput(command, outcome, streams);
}

} // namespace

std::optional<QString> readLimited(QIODevice &device, qint64 limit, QByteArray &contents)
{
    contents.clear();
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    while (true) {
        const qint64 count = device.read(buffer.data(), buffer.size());
        if (count < 0)
            return device.errorString();
        if (count == 0)
            return std::nullopt;
        if (contents.size() + count > limit)
            return QStringLiteral("larger than %1 MiB").arg(limit / (1024 * 1024));
        contents.append(buffer.constData(), count);
    }
}

int runCommand(const Command &command, const QStringList &arguments, const DataCommandRunner &runLocally,
               const CommandStreams &streams)
{
    switch (command.kind) {
    case CommandKind::Help:
        std::fputs(qPrintable(helpText(command.helpTopic)), streams.out);
        return int(ExitCode::Ok);
    case CommandKind::Version:
        std::fprintf(streams.out, "kestrova %s\n", qPrintable(QCoreApplication::applicationVersion()));
        return int(ExitCode::Ok);
    default:
        break;
    }
    if (needsRunningInstance(command.kind))
        return forwardToInstance(command, streams);
    return runDataCommand(command, arguments, runLocally, streams);
}

} // namespace kestrova
