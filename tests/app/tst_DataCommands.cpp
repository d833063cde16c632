#include "app/CommandLineClient.h"
#include "app/DataCommands.h"
#include "app/LibraryArchive.h"
#include "model/PersistenceController.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace kestrova;

Q_DECLARE_METATYPE(kestrova::ExitCode)

namespace {

Command command(const QStringList &arguments)
{
    const ParsedCommand parsed = parseCommandLine(arguments);
    if (!std::holds_alternative<Command>(parsed))
        qFatal("bad test command %s", qPrintable(arguments.join(QLatin1Char(' '))));
    return std::get<Command>(parsed);
}

// A profile of its own: a store directory with a persistence controller over it.
struct Profile
{
    QTemporaryDir directory{test::testRoot() + QStringLiteral("/profile.XXXXXX")};
    std::unique_ptr<PersistenceController> persistence = std::make_unique<PersistenceController>(directory.path(), stderr);

    ObjectContext &context() { return persistence->viewContext(); }

    CommandOutcome run(const QStringList &arguments, const QByteArray &input = {})
    {
        auto scratch = persistence->newBackgroundContext();
        return runDataCommand(command(arguments), input, *scratch);
    }

    // Reopens the files, so what a test reads is what was saved.
    void reopen()
    {
        persistence.reset();
        persistence = std::make_unique<PersistenceController>(directory.path(), stderr);
    }

    QByteArray exported()
    {
        const CommandOutcome outcome = run({"export", "-"});
        if (outcome.code != ExitCode::Ok)
            qFatal("export failed: %s", qPrintable(outcome.error));
        return outcome.output;
    }

    SnippetPtr snippet(const QString &title, int order, bool isFolder = false, const QString &content = {})
    {
        SnippetPtr record = context().insertSnippet();
        record->setId(QUuid::createUuid());
        record->setTitle(title);
        record->setContent(content);
        record->setIsFolder(isFolder);
        record->setOrder(order);
        return record;
    }

    ClipPtr clip(const QString &content, int position)
    {
        ClipPtr record = context().insertClip();
        record->setId(QUuid::createUuid());
        record->setContent(content);
        record->setPosition(position);
        record->setDevice(QStringLiteral("DEVICE-A"));
        return record;
    }

    void save()
    {
        if (auto failed = context().save())
            qFatal("save failed: %s", qPrintable(failed->message));
    }

    // "title:order" of every record, in library order.
    QStringList library()
    {
        QStringList rows;
        auto fresh = persistence->newBackgroundContext();
        for (const SnippetPtr &s : fresh->fetchSnippets().value())
            rows << QStringLiteral("%1%2:%3").arg(s->isFolder() ? "+" : "", s->title().value_or("<none>")).arg(s->orderValue());
        return rows;
    }
};

// A small library: a top-level snippet, then folder Work with two snippets, then folder Home.
void fillLibrary(Profile &profile)
{
    profile.snippet(QStringLiteral("Top"), 0);
    profile.snippet(QStringLiteral("Work"), 1, true);
    profile.snippet(QStringLiteral("Greeting"), 2, false, QStringLiteral("Hello"));
    profile.snippet(QString(), 3, false, QStringLiteral("multi\nline"));
    profile.snippet(QStringLiteral("Home"), 4, true);
    profile.clip(QStringLiteral("newest"), 1);
    profile.clip(QStringLiteral("older\ttext"), 2);
    profile.save();
}

QByteArray archiveWith(const QString &snippetsJson, const QString &clipsJson = QStringLiteral("[]"))
{
    return QStringLiteral(R"({"format": "kestrova", "version": 1, "snippets": %1, "clips": %2})")
        .arg(snippetsJson, clipsJson)
        .toUtf8();
}

const QString goodId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

QString snippetJson(const QString &overrides)
{
    return QStringLiteral(R"({"id": "%1", "title": "T", "content": "C", "isFolder": false, "expanded": false,
                          "order": 0, "timestamp": null, "inFolder": null %2})")
        .arg(goodId, overrides);
}

} // namespace

class TestDataCommands : public QObject
{
    Q_OBJECT
private slots:
    void listsLibraryAndHistory_data();
    void listsLibraryAndHistory();
    void listsAsJson();
    void addsSnippetWhereAddSnippetWould_data();
    void addsSnippetWhereAddSnippetWould();
    void addRejectsInvalidText();
    void exportImportReproducesEverything();
    void importMergesByIdAndNeverDeletes();
    void importRejectsBadFiles_data();
    void importRejectsBadFiles();
    void importTakesSurrogatePairs();
    void commandFilesAndExitCodes();
    void deletedSnippetsAreListedAndComeBack();
};

void TestDataCommands::listsLibraryAndHistory_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::newRow("snippets") << QStringList{"snippets"}
                              << QStringLiteral("Top\n\U0001F4C1  Work\n    Greeting\n    multi line\n\U0001F4C1  Home\n");
    QTest::newRow("history") << QStringList{"history"} << QStringLiteral("1  newest\n2  older text\n");
}

void TestDataCommands::listsLibraryAndHistory()
{
    QFETCH(QStringList, arguments);
    Profile profile;
    fillLibrary(profile);
    const CommandOutcome outcome = profile.run(arguments);
    QCOMPARE(outcome.code, ExitCode::Ok);
    QTEST(QString::fromUtf8(outcome.output), "expected");
}

void TestDataCommands::listsAsJson()
{
    Profile profile;
    fillLibrary(profile);
    const QJsonArray snippets = QJsonDocument::fromJson(profile.run({"snippets", "--json"}).output).array();
    QCOMPARE(snippets.size(), 5);
    QCOMPARE(snippets.at(1)["title"].toString(), QStringLiteral("Work"));
    QCOMPARE(snippets.at(1)["isFolder"].toBool(), true);
    QCOMPARE(snippets.at(3)["title"].isNull(), false);
    QCOMPARE(snippets.at(3)["content"].toString(), QStringLiteral("multi\nline"));
    const QJsonArray clips = QJsonDocument::fromJson(profile.run({"history", "--json"}).output).array();
    QCOMPARE(clips.size(), 2);
    QCOMPARE(clips.at(0)["content"].toString(), QStringLiteral("newest"));
    QCOMPARE(clips.at(0)["position"].toInt(), 1);
    QCOMPARE(clips.at(0)["device"].toString(), QStringLiteral("DEVICE-A"));
}

void TestDataCommands::addsSnippetWhereAddSnippetWould_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("emptyLibrary");
    QTest::addColumn<QStringList>("library");
    QTest::newRow("no folder: first of the library")
        << QStringList{"snippet", "add", "--title", "New"} << false
        << QStringList{"New:0", "Top:1", "+Work:2", "Greeting:3", ":4", "+Home:5"};
    QTest::newRow("existing folder: its first snippet")
        << QStringList{"snippet", "add", "--title", "New", "--folder", "Work"} << false
        << QStringList{"Top:0", "+Work:1", "New:2", "Greeting:3", ":4", "+Home:5"};
    QTest::newRow("new folder: appended with the snippet")
        << QStringList{"snippet", "add", "--title", "New", "--folder", "Later"} << false
        << QStringList{"Top:0", "+Work:1", "Greeting:2", ":3", "+Home:4", "+Later:5", "New:6"};
    QTest::newRow("new folder in an empty library") << QStringList{"snippet", "add", "--title", "", "--folder", "F"}
                                                    << true << QStringList{"+F:1", ":2"};
}

void TestDataCommands::addsSnippetWhereAddSnippetWould()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, emptyLibrary);
    Profile profile;
    if (!emptyLibrary)
        fillLibrary(profile);
    const CommandOutcome outcome = profile.run(arguments, QByteArrayLiteral("line one\nline two\n"));
    QCOMPARE(outcome.code, ExitCode::Ok);
    QTEST(profile.library(), "library");
    // The view context of the same process follows without a reopen: what a running Kestrova shows.
    QFETCH(QStringList, library);
    QTRY_COMPARE(profile.context().fetchSnippets().value().size(), library.size());
    auto fresh = profile.persistence->newBackgroundContext();
    const auto added = fresh->fetchSnippets().value();
    const auto it = std::find_if(added.cbegin(), added.cend(), [](const SnippetPtr &s) { return !s->isFolder() && s->content() == QStringLiteral("line one\nline two\n"); });
    QVERIFY(it != added.cend());
    QVERIFY((*it)->id().has_value());
    QVERIFY((*it)->timestamp().has_value());
}

void TestDataCommands::addRejectsInvalidText()
{
    Profile profile;
    fillLibrary(profile);
    const QByteArray before = profile.exported();
    const CommandOutcome outcome = profile.run({"snippet", "add", "--title", "Bad"}, QByteArray("\xff\xfe bad", 6));
    QCOMPARE(outcome.code, ExitCode::BadInput);
    QVERIFY(outcome.error.contains(QStringLiteral("UTF-8")));
    QCOMPARE(profile.exported(), before);
}

void TestDataCommands::exportImportReproducesEverything()
{
    Profile source;
    fillLibrary(source);
    // The awkward values: absent optionals, an empty title, a timestamp, NUL and non-BMP text.
    SnippetPtr odd = source.snippet(QString(), 5, false, QString::fromUtf8("nul\0here \xF0\x9F\x98\x80", 13));
    odd->setTitle(std::nullopt);
    odd->setTimestamp(QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC));
    odd->setInFolder(QStringLiteral("legacy"));
    source.snippet(QStringLiteral("Home"), 4, true)->setExpanded(true);
    ClipPtr bare = source.context().insertClip();
    bare->setId(QUuid::createUuid());
    bare->setPosition(3);
    source.save();
    const QByteArray exported = source.exported();

    Profile target;
    const CommandOutcome imported = target.run({"import", "-"}, exported);
    QCOMPARE(imported.code, ExitCode::Ok);
    target.reopen();
    QCOMPARE(target.exported(), exported);
    // Importing the same file again changes nothing.
    QCOMPARE(target.run({"import", "-"}, exported).code, ExitCode::Ok);
    QCOMPARE(target.exported(), exported);
}

void TestDataCommands::importMergesByIdAndNeverDeletes()
{
    Profile profile;
    fillLibrary(profile);
    const SnippetPtr kept = profile.context().fetchSnippets().value().first();
    const QString keptId = kept->id()->toString(QUuid::WithoutBraces);
    const QByteArray file = archiveWith(
        QStringLiteral(R"([{"id": "%1", "title": "Renamed", "content": "new", "isFolder": false, "expanded": false,
                          "order": 0, "timestamp": null, "inFolder": null},
                         {"id": "%2", "title": "Added", "content": "x", "isFolder": false, "expanded": false,
                          "order": 9, "timestamp": null, "inFolder": null}])")
            .arg(keptId, goodId));
    QCOMPARE(profile.run({"import", "-"}, file).code, ExitCode::Ok);
    QCOMPARE(profile.library(),
             (QStringList{"Renamed:0", "+Work:1", "Greeting:2", ":3", "+Home:4", "Added:9"}));
    QCOMPARE(QJsonDocument::fromJson(profile.run({"history", "--json"}).output).array().size(), 2);
}

void TestDataCommands::importRejectsBadFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("not JSON") << QByteArrayLiteral("{\"format\": ") << "not JSON";
    QTest::newRow("a list") << QByteArrayLiteral("[]") << "not a Kestrova export";
    QTest::newRow("another format") << QByteArrayLiteral(R"({"format": "other", "version": 1})") << "not a Kestrova export";
    QTest::newRow("newer version") << QByteArrayLiteral(R"({"format": "kestrova", "version": 2})") << "newer Kestrova";
    QTest::newRow("unknown top field") << QByteArrayLiteral(R"({"format": "kestrova", "version": 1, "x": 1})")
                                       << "unknown field \"x\"";
    QTest::newRow("snippets not a list") << QByteArrayLiteral(R"({"format": "kestrova", "version": 1, "snippets": {}})")
                                         << "\"snippets\" is not a list";
    QTest::newRow("record not an object") << archiveWith("[1]") << "snippets record 1 is not an object";
    QTest::newRow("unknown record field") << archiveWith("[" + snippetJson(", \"colour\": 1") + "]")
                                          << "snippets record 1 has an unknown field \"colour\"";
    QTest::newRow("bad id") << archiveWith("[" + snippetJson("").replace(goodId, "not-a-uuid") + "]")
                            << "field \"id\" is not a UUID";
    QTest::newRow("title a number") << archiveWith("[" + snippetJson("").replace("\"T\"", "7") + "]")
                                    << "field \"title\" is not a text";
    QTest::newRow("order too big") << archiveWith("[" + snippetJson("").replace("\"order\": 0", "\"order\": 32768") + "]")
                                   << "field \"order\" is not a whole number";
    QTest::newRow("order fractional") << archiveWith("[" + snippetJson("").replace("\"order\": 0", "\"order\": 1.5") + "]")
                                      << "field \"order\" is not a whole number";
    QTest::newRow("order missing") << archiveWith("[" + snippetJson("").replace("\"order\": 0,", "") + "]")
                                   << "field \"order\" is missing";
    QTest::newRow("flag a text") << archiveWith("[" + snippetJson("").replace("\"isFolder\": false", "\"isFolder\": \"no\"") + "]")
                                 << "field \"isFolder\" is not true or false";
    QTest::newRow("bad date") << archiveWith("[" + snippetJson("").replace("\"timestamp\": null", "\"timestamp\": \"yesterday\"") + "]")
                              << "field \"timestamp\" is not an ISO 8601 date";
    QTest::newRow("id with more after it")
        << archiveWith("[" + snippetJson("").replace(goodId, goodId + "-and-more") + "]") << "field \"id\" is not a UUID";
    QTest::newRow("id in braces with more")
        << archiveWith("[" + snippetJson("").replace(goodId, "{" + goodId + "}x") + "]") << "field \"id\" is not a UUID";
    QTest::newRow("raw NUL in a text")
        << archiveWith("[" + snippetJson("").replace("\"T\"", QStringLiteral("\"T%1x\"").arg(QChar(0))) + "]")
        << "control character at byte";
    QTest::newRow("lone high surrogate") << archiveWith("[" + snippetJson("").replace("\"T\"", "\"\\ud800x\"") + "]")
                                         << "lone surrogate at byte";
    QTest::newRow("high surrogate at the end") << archiveWith("[" + snippetJson("").replace("\"T\"", "\"x\\uD83D\"") + "]")
                                               << "lone surrogate at byte";
    QTest::newRow("lone low surrogate") << archiveWith("[" + snippetJson("").replace("\"T\"", "\"\\udc00\"") + "]")
                                        << "lone surrogate at byte";
    QTest::newRow("two high surrogates") << archiveWith("[" + snippetJson("").replace("\"T\"", "\"\\ud800\\ud800\"") + "]")
                                         << "lone surrogate at byte";
    QTest::newRow("repeated id") << archiveWith("[" + snippetJson("") + "," + snippetJson("") + "]")
                                 << "snippets record 2 repeats the id";
    QTest::newRow("bad clip after good snippets")
        << archiveWith("[" + snippetJson("") + "]", R"([{"id": null, "content": "c", "position": -40000, "device": null}])")
        << "clips record 1 field \"position\"";
}

// What the checks of the text must let through: a pair, escaped (export never writes that) and raw.
void TestDataCommands::importTakesSurrogatePairs()
{
    Profile profile;
    const QString pair = QStringLiteral("\"\\ud83d\\ude00 \U0001F600\"");
    QCOMPARE(profile.run({"import", "-"}, archiveWith("[" + snippetJson("").replace("\"T\"", pair) + "]")).code, ExitCode::Ok);
    QCOMPARE(profile.library(), QStringList{QStringLiteral("\U0001F600 \U0001F600:0")});
}

void TestDataCommands::importRejectsBadFiles()
{
    QFETCH(QByteArray, file);
    Profile profile;
    fillLibrary(profile);
    const QByteArray before = profile.exported();
    const CommandOutcome outcome = profile.run({"import", "-"}, file);
    QCOMPARE(outcome.code, ExitCode::BadInput);
    QFETCH(QString, message);
    QVERIFY2(outcome.error.contains(message), qPrintable(outcome.error));
    profile.reopen();
    QCOMPARE(profile.exported(), before);
}

void TestDataCommands::commandFilesAndExitCodes()
{
    Profile profile;
    fillLibrary(profile);
    const QString dir = profile.directory.path();
    const DataCommandRunner local = [&](const Command &c, const QByteArray &input) {
        auto scratch = profile.persistence->newBackgroundContext();
        return runDataCommand(c, input, *scratch);
    };
    std::FILE *err = std::tmpfile();
    std::FILE *out = std::tmpfile();
    const CommandStreams streams{stdin, out, err};
    const auto runArgs = [&](const QStringList &arguments) { return ExitCode(runCommand(command(arguments), arguments, local, streams)); };

    const QString file = dir + QStringLiteral("/export.json");
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    QCOMPARE(runArgs({"export", file}), ExitCode::Ok);
    QCOMPARE(QFile::permissions(file), ownerOnly);
    QVERIFY(QFile::setPermissions(file, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QCOMPARE(runArgs({"export", file}), ExitCode::Ok);
    QCOMPARE(QFile::permissions(file), ownerOnly);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), profile.exported());

    QCOMPARE(runArgs({"import", dir + QStringLiteral("/missing.json")}), ExitCode::BadInput);
    QCOMPARE(runArgs({"export", dir + QStringLiteral("/no/such/folder/x.json")}), ExitCode::Failure);
    QFile big(dir + QStringLiteral("/big.json"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(maxCommandInput + 1));
    big.close();
    QCOMPARE(runArgs({"import", big.fileName()}), ExitCode::BadInput);
    QCOMPARE(runArgs({"menu"}), ExitCode::NotRunning);

    std::rewind(err);
    char buffer[4096] = {};
    const QString messages = QString::fromUtf8(buffer, qsizetype(std::fread(buffer, 1, sizeof buffer - 1, err)));
    QVERIFY2(messages.contains(QStringLiteral("missing.json")), qPrintable(messages));
    QVERIFY2(messages.contains(QStringLiteral("larger than 64 MiB")), qPrintable(messages));
    QVERIFY2(messages.contains(QStringLiteral("not running")), qPrintable(messages));
    std::fclose(err);
    std::fclose(out);
}

void TestDataCommands::deletedSnippetsAreListedAndComeBack()
{
    Profile profile;
    fillLibrary(profile);
    const QStringList before = profile.library();
    QStringList ids;
    for (const QJsonValue &snippet : QJsonDocument::fromJson(profile.run({"snippets", "--json"}).output).array())
        ids.append(snippet[QStringLiteral("id")].toString());
    const QString work = ids[1];
    const QString greeting = ids[2];

    // Nothing is deleted when one id is not in the library.
    const CommandOutcome unknown = profile.run({"snippet", "delete", work, goodId});
    QCOMPARE(unknown.code, ExitCode::Failure);
    QVERIFY2(unknown.error.contains(goodId), qPrintable(unknown.error));
    QCOMPARE(profile.library(), before);

    QCOMPARE(profile.run({"snippet", "delete", greeting, work}).code, ExitCode::Ok);
    QCOMPARE(profile.library(), (QStringList{"Top:0", ":3", "+Home:4"}));
    const QStringList listed = QString::fromUtf8(profile.run({"trash"}).output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(listed.size(), 2);
    for (const QString &line : listed) {
        QVERIFY2(line.startsWith(work) || line.startsWith(greeting), qPrintable(line));
        QVERIFY2(line.endsWith(line.startsWith(work) ? QStringLiteral("Work/") : QStringLiteral("Greeting")), qPrintable(line));
    }
    const QJsonArray json = QJsonDocument::fromJson(profile.run({"trash", "--json"}).output).array();
    QCOMPARE(json.size(), 2);
    for (const QJsonValue &entry : json) {
        QVERIFY(QDateTime::fromString(entry[QStringLiteral("deletedAt")].toString(), Qt::ISODateWithMs).isValid());
        QVERIFY(ids.contains(entry[QStringLiteral("id")].toString()));
    }

    QCOMPARE(profile.run({"trash", "restore", work, goodId}).code, ExitCode::Failure);
    QCOMPARE(profile.library(), (QStringList{"Top:0", ":3", "+Home:4"}));
    QCOMPARE(profile.run({"trash", "restore", greeting, work}).code, ExitCode::Ok);
    profile.reopen();
    QCOMPARE(profile.library(), (QStringList{"Top:0", "+Work:1", "Greeting:2", ":3", "+Home:4"}));
    QVERIFY(profile.run({"trash"}).output.isEmpty());
}

QTEST_GUILESS_MAIN(TestDataCommands)
#include "tst_DataCommands.moc"
