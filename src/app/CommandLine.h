#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace kestrova {

// Exit codes that scripts can rely on.
enum class ExitCode : int {
    Ok = 0,
    Failure = 1,    // the command was understood but could not be carried out
    Usage = 2,      // unknown command, unknown option, missing or extra argument
    NotRunning = 3, // the command needs the running instance and there is none
    BadInput = 4,   // unreadable, oversized or malformed input (import file, standard input)
};

// The largest import file or standard input a command reads.
inline constexpr qint64 maxCommandInput = 64 * 1024 * 1024;

enum class CommandKind {
    Start,
    Help,
    Version,
    Menu,
    Add,
    Editor,
    Settings,
    Quit,
    Snippets,
    History,
    SnippetAdd,
    SnippetDelete,
    Trash,
    TrashRestore,
    Export,
    Import,
    Sync,
    Doctor,
};

struct Command
{
    CommandKind kind = CommandKind::Start;
    bool json = false;              // snippets, history, trash
    QString title;                  // snippet add
    std::optional<QString> folder;  // snippet add
    QStringList ids;                // snippet delete, trash restore: as typed, each a UUID
    QString file;                   // export, import ("-": standard output / input)
    QString syncAction;             // sync: "status", "folder", "webdav" or "off"
    QString syncTarget;             // sync folder: the absolute path; sync webdav: the URL
    std::optional<QString> syncUser; // sync webdav --user (the password then comes on standard input)
    CommandKind helpTopic = CommandKind::Start; // help: the command asked about (Start: overview)
};

struct UsageError
{
    QString message;
    CommandKind topic = CommandKind::Start; // whose usage line goes with the message
};

using ParsedCommand = std::variant<Command, UsageError>;

// Parses the arguments after the program name.
ParsedCommand parseCommandLine(const QStringList &arguments);

// The text --help prints for a command (Start: the overview of every command).
QString helpText(CommandKind topic);

// The one-line usage of a command, shown after a usage error.
QString usageLine(CommandKind topic);

// Commands carried out by the running instance only (they open windows or end it).
bool needsRunningInstance(CommandKind kind);

// Commands that read or write the library or the history.
bool isDataCommand(CommandKind kind);

} // namespace kestrova
