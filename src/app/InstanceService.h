#pragma once

#include "app/CommandLine.h"

#include <QByteArray>
#include <QList>
#include <QDBusContext>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QStringList>

#include <functional>

namespace kestrova {

// What a data command produced: its exit code, what goes to standard output (or the export
// file), and the message for standard error.
struct CommandOutcome
{
    ExitCode code = ExitCode::Ok;
    QByteArray output;
    QString error;
};

// Runs a data command (snippets, history, snippet add, export, import) on some store, given
// the bytes the command reads (standard input, the import file).
using DataCommandRunner = std::function<CommandOutcome(const Command &command, const QByteArray &input)>;

// The running instance on the session bus: the commands of a second "kestrova" arrive here.
// Only callers of this user are served.
class InstanceService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.kestrova.Kestrova")
public:
    static const QString objectPath;
    static const QString interfaceName;

    explicit InstanceService(QObject *parent = nullptr);

    void setDataCommandRunner(DataCommandRunner runner) { m_runner = std::move(runner); }
    // The name is claimed before the program is built, and building it may wait on other
    // services (the keyring) with calls still coming in: until ready, they are held, and
    // answered in order once it is.
    void setReady();

public slots:
    Q_SCRIPTABLE void Menu();
    // The activation token of the command that asks next (a desktop binding's launch), so the
    // window it opens may take the focus where the desktop prevents focus stealing.
    Q_SCRIPTABLE void ActivationToken(const QString &token);
    Q_SCRIPTABLE void Add();
    Q_SCRIPTABLE void Editor();
    Q_SCRIPTABLE void Settings();
    Q_SCRIPTABLE void Quit();
    // Runs a data command given as the arguments after "kestrova"; returns the exit code. What
    // it reads and what it prints travel in two regular files (PayloadFile) whose descriptors
    // come with the call: the input is read from `input`, the output replaces what `output`
    // holds.
    Q_SCRIPTABLE int Execute(const QStringList &arguments, const QDBusUnixFileDescriptor &input,
                             const QDBusUnixFileDescriptor &output, QString &error);

signals:
    void menuRequested();
    void activationTokenGiven(const QString &token);
    void addRequested();
    void editorRequested();
    void settingsRequested();
    void quitRequested();

private:
    // False (and an error reply sent) when the caller is another user.
    bool callerAllowed();

    void whenReady(std::function<void()> call);
    int run(const QStringList &arguments, const QByteArray &input, const QDBusUnixFileDescriptor &output,
            QString &error);

    DataCommandRunner m_runner;
    bool m_ready = false;
    QList<std::function<void()>> m_held;
};

} // namespace kestrova
