#include "app/CommandLine.h"

#include <QUuid>

#include <array>

namespace kestrova {

namespace {

struct CommandInfo
{
    CommandKind kind;
    const char *name; // as typed after "kestrova"
    const char *usage;
    const char *summary;
    const char *details;
};

const std::array<CommandInfo, 16> commands{{
    {CommandKind::Menu, "menu", "kestrova menu", "Open the paste menu at the pointer.",
     "Opens the paste menu next to the mouse pointer, exactly as the paste shortcut does.\n"
     "Bind this command to a key in your desktop's keyboard settings where Kestrova cannot\n"
     "grab the shortcut itself (Wayland sessions).\n"},
    {CommandKind::Add, "add", "kestrova add", "Copy the selection and add it as a snippet.",
     "Copies the selection of the application in front and opens the Add Snippet window\n"
     "with it, exactly as the add shortcut does.\n"},
    {CommandKind::Editor, "editor", "kestrova editor", "Open the snippet editor.",
     "Opens the snippet editor window, or brings it to the front when it is open.\n"},
    {CommandKind::Settings, "settings", "kestrova settings", "Open the settings window.",
     "Opens the Kestrova Settings window.\n"},
    {CommandKind::Quit, "quit", "kestrova quit", "Quit the running Kestrova.",
     "Ends the running Kestrova and waits until it has gone.\n"},
    {CommandKind::Snippets, "snippets", "kestrova snippets [--json]", "List the snippet library.",
     "Lists the snippet library in its order: folders and the snippets in them.\n"
     "  --json   one JSON document instead of text\n"},
    {CommandKind::History, "history", "kestrova history [--json]", "List the clipboard history.",
     "Lists the clipboard history, newest first.\n"
     "  --json   one JSON document instead of text\n"},
    {CommandKind::SnippetAdd, "snippet add", "kestrova snippet add --title TITLE [--folder NAME]",
     "Add a snippet; its content is read from standard input.",
     "Adds a snippet whose content is read from standard input, exactly as the Add Snippet\n"
     "window would: without --folder it becomes the first snippet of the library; with\n"
     "--folder it becomes the first snippet of the first folder of that name, and a folder of\n"
     "that name is created at the end of the library when there is none.\n"
     "  --title TITLE   the snippet's title (may be empty)\n"
     "  --folder NAME   the folder to put it in\n"},
    {CommandKind::SnippetDelete, "snippet delete", "kestrova snippet delete ID...",
     "Delete snippets or folders; they stay in the trash for 30 days.",
     "Deletes the snippets and folders with these ids (as kestrova snippets --json shows them).\n"
     "A folder's snippets are not deleted with it. Nothing is deleted when an id is not in the\n"
     "library. kestrova trash restore brings them back for 30 days.\n"},
    {CommandKind::Trash, "trash", "kestrova trash [--json]", "List what was deleted in the last 30 days.",
     "Lists the snippets and folders deleted in the last 30 days, here or on a synced device,\n"
     "newest first: the id, when it was deleted, and its name.\n"
     "  --json   one JSON document instead of text\n"},
    {CommandKind::TrashRestore, "trash restore", "kestrova trash restore ID...",
     "Put deleted snippets or folders back.",
     "Puts the snippets and folders with these ids back where they were in the library, on\n"
     "every synced device too. Nothing is restored when an id is not in the trash.\n"},
    {CommandKind::Export, "export", "kestrova export FILE", "Write the library and the history to a JSON file.",
     "Writes the whole library and the whole history to FILE as JSON (\"-\": standard output).\n"
     "An existing FILE is replaced only once the new one is completely written.\n"},
    {CommandKind::Import, "import", "kestrova import FILE", "Merge a JSON file made by export.",
     "Merges the library and the history from FILE (\"-\": standard input), a file written by\n"
     "kestrova export. Records are matched by id: new ones are added, existing ones take the\n"
     "file's values, nothing is deleted. A file with any invalid entry changes nothing.\n"},
    {CommandKind::Sync, "sync", "kestrova sync status|folder PATH|webdav URL [--user USER]|off|apply DEVICE|refuse DEVICE",
     "Show or set where the library and the history sync.",
     "Without a target Kestrova keeps everything on this computer.\n"
     "  status               where Kestrova syncs to, and the last sync or error\n"
     "  folder PATH          sync through a folder (absolute path) that a file-sync program or a\n"
     "                       network share keeps the same on your devices\n"
     "  webdav URL           sync through a WebDAV server (https://, or http:// to this computer)\n"
     "    --user USER        log in as USER; the password is read from standard input and kept\n"
     "                       in the Secret Service\n"
     "  off                  stop syncing; nothing is deleted\n"
     "  apply DEVICE         delete what another device deleted, when that was so much of the\n"
     "                       library that Kestrova held it (sync status names the device)\n"
     "  refuse DEVICE        keep those snippets instead, here and on every device\n"},
    {CommandKind::Doctor, "doctor", "kestrova doctor", "Show what this desktop session offers Kestrova.",
     "Prints the kind of session (X11 or Wayland, and the desktop), which way Kestrova uses for\n"
     "each of its facilities in it (global shortcuts, paste and copy keystrokes, the clipboard,\n"
     "the paste menu) and, for what is missing, what to do about it.\n"},
    {CommandKind::Help, "help", "kestrova help [COMMAND]", "Show help for Kestrova or for one command.", ""},
}};

const CommandInfo *findByName(const QString &name)
{
    for (const auto &info : commands)
        if (name == QLatin1String(info.name))
            return &info;
    return nullptr;
}

// The command the first words name ("trash", "trash restore", "snippet add"), and how many
// words its name takes; null when none.
std::pair<const CommandInfo *, int> findCommand(const QStringList &words)
{
    if (words.size() >= 2) {
        if (const CommandInfo *info = findByName(words[0] + QLatin1Char(' ') + words[1]))
            return {info, 2};
    }
    return {words.isEmpty() ? nullptr : findByName(words[0]), 1};
}

// "snippet" alone is no command: it needs add or delete.
bool isCommandGroup(const QString &word)
{
    return word == QLatin1String("snippet");
}

const CommandInfo *findByKind(CommandKind kind)
{
    for (const auto &info : commands)
        if (info.kind == kind)
            return &info;
    return nullptr;
}

Command commandOf(CommandKind kind)
{
    Command command;
    command.kind = kind;
    return command;
}

bool isHelpOption(const QString &argument)
{
    return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

// Splits "--name=value" into its name and value; other arguments are returned whole.
std::pair<QString, std::optional<QString>> splitOption(const QString &argument)
{
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    if (!argument.startsWith(QLatin1String("--")) || equals < 0)
        return {argument, std::nullopt};
    return {argument.left(equals), argument.mid(equals + 1)};
}

class Parser
{
public:
    Parser(CommandKind kind, QStringList arguments)
        : m_arguments(std::move(arguments))
    {
        m_command.kind = kind;
    }

    ParsedCommand run()
    {
        if (m_arguments.contains(QLatin1String("--help")) || m_arguments.contains(QLatin1String("-h")))
            return help(m_command.kind);
        while (!m_arguments.isEmpty()) {
            if (auto error = take())
                return *error;
        }
        return finish();
    }

private:
    static ParsedCommand help(CommandKind topic)
    {
        Command command = commandOf(CommandKind::Help);
        command.helpTopic = topic;
        return command;
    }

    UsageError error(const QString &message) const { return {message, m_command.kind}; }

    std::optional<UsageError> take()
    {
        const QString argument = m_arguments.takeFirst();
        if (argument == QLatin1String("--") && !m_endOfOptions) {
            m_endOfOptions = true;
            return std::nullopt;
        }
        if (!m_endOfOptions && argument.startsWith(QLatin1Char('-')) && argument != QLatin1String("-"))
            return option(argument);
        m_positionals.append(argument);
        return std::nullopt;
    }

    std::optional<UsageError> option(const QString &argument)
    {
        const auto [name, inlineValue] = splitOption(argument);
        const CommandKind kind = m_command.kind;
        if (name == QLatin1String("--json")
            && (kind == CommandKind::Snippets || kind == CommandKind::History || kind == CommandKind::Trash)) {
            if (inlineValue)
                return error(QStringLiteral("option --json takes no value"));
            m_command.json = true;
            return std::nullopt;
        }
        if ((name == QLatin1String("--title") || name == QLatin1String("--folder")) && kind == CommandKind::SnippetAdd) {
            std::optional<QString> value = inlineValue;
            if (!value) {
                if (m_arguments.isEmpty())
                    return error(QStringLiteral("option %1 needs a value").arg(name));
                value = m_arguments.takeFirst();
            }
            if (name == QLatin1String("--title")) {
                m_command.title = *value;
                m_hasTitle = true;
            } else {
                m_command.folder = *value;
            }
            return std::nullopt;
        }
        if (name == QLatin1String("--user") && kind == CommandKind::Sync) {
            std::optional<QString> value = inlineValue;
            if (!value) {
                if (m_arguments.isEmpty())
                    return error(QStringLiteral("option --user needs a value"));
                value = m_arguments.takeFirst();
            }
            m_command.syncUser = *value;
            return std::nullopt;
        }
        return error(QStringLiteral("unknown option %1").arg(name));
    }

    ParsedCommand finishSync()
    {
        if (m_positionals.isEmpty())
            return error(QStringLiteral("missing subcommand (status, folder, webdav or off)"));
        m_command.syncAction = m_positionals.takeFirst();
        const QString &action = m_command.syncAction;
        const bool takesDevice = action == QLatin1String("apply") || action == QLatin1String("refuse");
        const bool takesTarget = action == QLatin1String("folder") || action == QLatin1String("webdav");
        if (!takesTarget && !takesDevice && action != QLatin1String("status") && action != QLatin1String("off"))
            return error(QStringLiteral("unknown subcommand %1").arg(action));
        if (m_command.syncUser && action != QLatin1String("webdav"))
            return error(QStringLiteral("option --user goes with webdav only"));
        if (takesTarget || takesDevice) {
            if (m_positionals.isEmpty())
                return error(takesDevice                        ? QStringLiteral("missing DEVICE")
                             : action == QLatin1String("folder") ? QStringLiteral("missing PATH")
                                                                 : QStringLiteral("missing URL"));
            m_command.syncTarget = m_positionals.takeFirst();
        }
        return expectPositionals(0);
    }

    ParsedCommand finish()
    {
        switch (m_command.kind) {
        case CommandKind::SnippetAdd:
            if (!m_hasTitle)
                return error(QStringLiteral("missing --title"));
            return expectPositionals(0);
        case CommandKind::Export:
        case CommandKind::Import:
            if (m_positionals.isEmpty())
                return error(QStringLiteral("missing FILE"));
            if (auto failed = tooMany(1))
                return *failed;
            m_command.file = m_positionals.first();
            return m_command;
        case CommandKind::Sync:
            return finishSync();
        case CommandKind::SnippetDelete:
        case CommandKind::TrashRestore:
            return finishIds();
        default:
            return expectPositionals(0);
        }
    }

    ParsedCommand finishIds()
    {
        if (m_positionals.isEmpty())
            return error(QStringLiteral("missing ID"));
        for (const QString &id : std::as_const(m_positionals)) {
            if (QUuid::fromString(id).isNull() || id.size() != 36)
                return error(QStringLiteral("not an id: %1").arg(id));
        }
        m_command.ids = m_positionals;
        return m_command;
    }

    ParsedCommand expectPositionals(qsizetype count)
    {
        if (auto failed = tooMany(count))
            return *failed;
        return m_command;
    }

    std::optional<UsageError> tooMany(qsizetype count) const
    {
        if (m_positionals.size() <= count)
            return std::nullopt;
        return error(QStringLiteral("unexpected argument %1").arg(m_positionals.at(count)));
    }

    QStringList m_arguments;
    QStringList m_positionals;
    Command m_command;
    bool m_hasTitle = false;
    bool m_endOfOptions = false;
};

// "help", "help COMMAND" ("help snippet add" too).
ParsedCommand parseHelp(QStringList rest)
{
    Command command = commandOf(CommandKind::Help);
    if (rest.isEmpty() || isHelpOption(rest.first()))
        return command;
    const auto [info, words] = findCommand(rest);
    if (!info && isCommandGroup(rest.first()))
        return UsageError{QStringLiteral("missing subcommand (add or delete)"), CommandKind::Help};
    if (!info)
        return UsageError{QStringLiteral("unknown command %1").arg(rest.first()), CommandKind::Help};
    rest = rest.mid(words);
    if (!rest.isEmpty())
        return UsageError{QStringLiteral("unexpected argument %1").arg(rest.first()), CommandKind::Help};
    command.helpTopic = info->kind;
    return command;
}

} // namespace

ParsedCommand parseCommandLine(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return Command{};
    const QString &first = arguments.first();
    QStringList rest = arguments.mid(1);
    if (isHelpOption(first)) {
        if (!rest.isEmpty())
            return UsageError{QStringLiteral("unexpected argument %1").arg(rest.first())};
        return commandOf(CommandKind::Help);
    }
    if (first == QLatin1String("--version")) {
        if (!rest.isEmpty())
            return UsageError{QStringLiteral("unexpected argument %1").arg(rest.first())};
        return commandOf(CommandKind::Version);
    }
    if (first == QLatin1String("help"))
        return parseHelp(rest);
    if (isCommandGroup(first)) {
        if (rest.isEmpty())
            return UsageError{QStringLiteral("missing subcommand (add or delete)"), CommandKind::SnippetAdd};
        if (!findCommand(arguments).first && !isHelpOption(rest.first()))
            return UsageError{QStringLiteral("unknown subcommand %1").arg(rest.first()), CommandKind::SnippetAdd};
        if (isHelpOption(rest.first()))
            return Parser(CommandKind::SnippetAdd, rest).run();
    }
    const auto [info, words] = findCommand(arguments);
    if (!info)
        return UsageError{first.startsWith(QLatin1Char('-')) ? QStringLiteral("unknown option %1").arg(first)
                                                               : QStringLiteral("unknown command %1").arg(first)};
    return Parser(info->kind, arguments.mid(words)).run();
}

QString usageLine(CommandKind topic)
{
    const CommandInfo *info = findByKind(topic);
    return info ? QStringLiteral("usage: %1").arg(QLatin1String(info->usage))
                : QStringLiteral("usage: kestrova [COMMAND] [--help]");
}

QString helpText(CommandKind topic)
{
    if (const CommandInfo *info = findByKind(topic); info && topic != CommandKind::Help)
        return QStringLiteral("%1\n\n%2\n%3").arg(usageLine(topic), QLatin1String(info->summary),
                                                  QLatin1String(info->details));
    QString text = QStringLiteral("usage: kestrova [COMMAND] [--help]\n\n"
                                  "Without a command, starts Kestrova in the tray (or says that it is running).\n\n"
                                  "Commands:\n");
    constexpr int column = 44; // where the summaries start; a longer usage puts its summary below
    for (const auto &info : commands) {
        const QString usage = QString::fromLatin1(info.usage).mid(9); // without "kestrova "
        const QString gap = usage.size() < column - 1 ? QString() : QStringLiteral("\n  ") + QString(column, QLatin1Char(' '));
        text += QStringLiteral("  %1%2%3\n").arg(usage.leftJustified(column), gap, QLatin1String(info.summary));
    }
    text += QStringLiteral("\nOptions:\n  -h, --help   show this help, or a command's help after the command\n"
                           "  --version    show the version\n\n"
                           "Exit status: 0 done, 1 failed, 2 wrong usage, 3 Kestrova is not running,\n"
                           "4 unreadable or invalid input.\n");
    return text;
}

bool needsRunningInstance(CommandKind kind)
{
    switch (kind) {
    case CommandKind::Menu:
    case CommandKind::Add:
    case CommandKind::Editor:
    case CommandKind::Settings:
    case CommandKind::Quit:
        return true;
    default:
        return false;
    }
}

bool isDataCommand(CommandKind kind)
{
    switch (kind) {
    case CommandKind::Snippets:
    case CommandKind::History:
    case CommandKind::SnippetAdd:
    case CommandKind::SnippetDelete:
    case CommandKind::Trash:
    case CommandKind::TrashRestore:
    case CommandKind::Export:
    case CommandKind::Import:
    case CommandKind::Sync:
        return true;
    default:
        return false;
    }
}

} // namespace kestrova
