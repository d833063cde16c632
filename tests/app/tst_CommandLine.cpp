#include "app/CommandLine.h"

#include <QTest>

using namespace kestrova;

Q_DECLARE_METATYPE(kestrova::CommandKind)

class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void parsesCommands_data();
    void parsesCommands();
    void rejectsBadUsage_data();
    void rejectsBadUsage();
    void everyCommandHasHelp();
};

void TestCommandLine::parsesCommands_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandKind>("kind");
    QTest::addColumn<bool>("json");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("folder"); // "<none>": no --folder
    QTest::addColumn<QString>("file");
    QTest::addColumn<CommandKind>("helpTopic");

    const QString none = QStringLiteral("<none>");
    const auto S = CommandKind::Start;
    QTest::newRow("nothing starts") << QStringList{} << S << false << "" << none << "" << S;
    QTest::newRow("menu") << QStringList{"menu"} << CommandKind::Menu << false << "" << none << "" << S;
    QTest::newRow("add") << QStringList{"add"} << CommandKind::Add << false << "" << none << "" << S;
    QTest::newRow("editor") << QStringList{"editor"} << CommandKind::Editor << false << "" << none << "" << S;
    QTest::newRow("settings") << QStringList{"settings"} << CommandKind::Settings << false << "" << none << "" << S;
    QTest::newRow("quit") << QStringList{"quit"} << CommandKind::Quit << false << "" << none << "" << S;
    QTest::newRow("snippets") << QStringList{"snippets"} << CommandKind::Snippets << false << "" << none << "" << S;
    QTest::newRow("snippets --json") << QStringList{"snippets", "--json"} << CommandKind::Snippets << true << "" << none << "" << S;
    QTest::newRow("history --json") << QStringList{"history", "--json"} << CommandKind::History << true << "" << none << "" << S;
    QTest::newRow("snippet add") << QStringList{"snippet", "add", "--title", "Hi"} << CommandKind::SnippetAdd << false
                                 << "Hi" << none << "" << S;
    QTest::newRow("snippet add = forms") << QStringList{"snippet", "add", "--folder=Work", "--title="}
                                         << CommandKind::SnippetAdd << false << "" << "Work" << "" << S;
    QTest::newRow("title that looks like an option") << QStringList{"snippet", "add", "--title", "--json"}
                                                     << CommandKind::SnippetAdd << false << "--json" << none << "" << S;
    const QString id = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    QTest::newRow("snippet delete") << QStringList{"snippet", "delete", id, id} << CommandKind::SnippetDelete << false
                                    << "" << none << "" << S;
    QTest::newRow("trash") << QStringList{"trash"} << CommandKind::Trash << false << "" << none << "" << S;
    QTest::newRow("trash --json") << QStringList{"trash", "--json"} << CommandKind::Trash << true << "" << none << "" << S;
    QTest::newRow("trash restore") << QStringList{"trash", "restore", id} << CommandKind::TrashRestore << false << ""
                                   << none << "" << S;
    QTest::newRow("help trash restore") << QStringList{"help", "trash", "restore"} << CommandKind::Help << false << ""
                                        << none << "" << CommandKind::TrashRestore;
    QTest::newRow("export") << QStringList{"export", "out.json"} << CommandKind::Export << false << "" << none << "out.json" << S;
    QTest::newRow("export to stdout") << QStringList{"export", "-"} << CommandKind::Export << false << "" << none << "-" << S;
    QTest::newRow("import after --") << QStringList{"import", "--", "-odd.json"} << CommandKind::Import << false << ""
                                     << none << "-odd.json" << S;
    QTest::newRow("--help") << QStringList{"--help"} << CommandKind::Help << false << "" << none << "" << S;
    QTest::newRow("-h") << QStringList{"-h"} << CommandKind::Help << false << "" << none << "" << S;
    QTest::newRow("help") << QStringList{"help"} << CommandKind::Help << false << "" << none << "" << S;
    QTest::newRow("help export") << QStringList{"help", "export"} << CommandKind::Help << false << "" << none << ""
                                 << CommandKind::Export;
    QTest::newRow("help snippet add") << QStringList{"help", "snippet", "add"} << CommandKind::Help << false << ""
                                      << none << "" << CommandKind::SnippetAdd;
    QTest::newRow("menu --help") << QStringList{"menu", "--help"} << CommandKind::Help << false << "" << none << ""
                                 << CommandKind::Menu;
    QTest::newRow("import --help without FILE") << QStringList{"import", "-h"} << CommandKind::Help << false << ""
                                                << none << "" << CommandKind::Import;
    QTest::newRow("snippet --help") << QStringList{"snippet", "--help"} << CommandKind::Help << false << "" << none
                                    << "" << CommandKind::SnippetAdd;
    QTest::newRow("--version") << QStringList{"--version"} << CommandKind::Version << false << "" << none << "" << S;
}

void TestCommandLine::parsesCommands()
{
    QFETCH(QStringList, arguments);
    const ParsedCommand parsed = parseCommandLine(arguments);
    if (const auto *error = std::get_if<UsageError>(&parsed))
        QFAIL(qPrintable(error->message));
    const Command command = std::get<Command>(parsed);
    QTEST(command.kind, "kind");
    QTEST(command.json, "json");
    QTEST(command.title, "title");
    QTEST(command.folder.value_or(QStringLiteral("<none>")), "folder");
    QTEST(command.file, "file");
    QTEST(command.helpTopic, "helpTopic");
}

void TestCommandLine::rejectsBadUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::addColumn<CommandKind>("topic");

    QTest::newRow("unknown command") << QStringList{"frobnicate"} << "unknown command frobnicate" << CommandKind::Start;
    QTest::newRow("unknown option first") << QStringList{"--frob"} << "unknown option --frob" << CommandKind::Start;
    QTest::newRow("extra argument") << QStringList{"menu", "now"} << "unexpected argument now" << CommandKind::Menu;
    QTest::newRow("option of another command") << QStringList{"menu", "--json"} << "unknown option --json"
                                               << CommandKind::Menu;
    QTest::newRow("--json with a value") << QStringList{"history", "--json=yes"} << "option --json takes no value"
                                         << CommandKind::History;
    QTest::newRow("export without FILE") << QStringList{"export"} << "missing FILE" << CommandKind::Export;
    QTest::newRow("import with two files") << QStringList{"import", "a", "b"} << "unexpected argument b"
                                           << CommandKind::Import;
    QTest::newRow("snippet without add") << QStringList{"snippet"} << "missing subcommand (add or delete)"
                                         << CommandKind::SnippetAdd;
    QTest::newRow("snippet remove") << QStringList{"snippet", "remove"} << "unknown subcommand remove"
                                    << CommandKind::SnippetAdd;
    QTest::newRow("snippet add without title") << QStringList{"snippet", "add"} << "missing --title"
                                               << CommandKind::SnippetAdd;
    QTest::newRow("--title without value") << QStringList{"snippet", "add", "--title"} << "option --title needs a value"
                                           << CommandKind::SnippetAdd;
    QTest::newRow("snippet add with content argument") << QStringList{"snippet", "add", "--title", "T", "text"}
                                                       << "unexpected argument text" << CommandKind::SnippetAdd;
    QTest::newRow("snippet delete without ID") << QStringList{"snippet", "delete"} << "missing ID"
                                               << CommandKind::SnippetDelete;
    QTest::newRow("id with more after it") << QStringList{"trash", "restore", "0f8fad5b-d9cb-469f-a165-70867728950e}x"}
                                           << "not an id: 0f8fad5b-d9cb-469f-a165-70867728950e}x" << CommandKind::TrashRestore;
    QTest::newRow("trash with a word") << QStringList{"trash", "empty"} << "unexpected argument empty" << CommandKind::Trash;
    QTest::newRow("help of unknown") << QStringList{"help", "frob"} << "unknown command frob" << CommandKind::Help;
    QTest::newRow("--help with more") << QStringList{"--help", "menu"} << "unexpected argument menu" << CommandKind::Start;
}

void TestCommandLine::rejectsBadUsage()
{
    QFETCH(QStringList, arguments);
    const ParsedCommand parsed = parseCommandLine(arguments);
    QVERIFY(std::holds_alternative<UsageError>(parsed));
    const UsageError error = std::get<UsageError>(parsed);
    QTEST(error.message, "message");
    QTEST(error.topic, "topic");
}

void TestCommandLine::everyCommandHasHelp()
{
    const QString overview = helpText(CommandKind::Start);
    for (const char *name : {"menu", "add", "editor", "settings", "quit", "snippets", "history", "snippet add", "export",
                             "import", "snippet delete", "trash", "trash restore"}) {
        QVERIFY2(overview.contains(QStringLiteral("\n  %1").arg(QLatin1String(name))), name);
        const ParsedCommand parsed = parseCommandLine(QString::fromLatin1(name).split(QLatin1Char(' ')) << "--help");
        QVERIFY2(std::holds_alternative<Command>(parsed), name);
        const Command command = std::get<Command>(parsed);
        QCOMPARE(command.kind, CommandKind::Help);
        QVERIFY2(helpText(command.helpTopic).startsWith(QStringLiteral("usage: kestrova %1").arg(QLatin1String(name))), name);
    }
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_CommandLine.moc"
