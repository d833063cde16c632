#include "model/DisplayName.h"
#include "model/Entity.h"
#include "model/SortOrder.h"
#include "model/SnippetNode.h"

#include <QTest>

using namespace kestrova;

class RecordsTest : public QObject
{
    Q_OBJECT

private slots:
    void displayName_data();
    void displayName();
    void displayNameIsCheapOnHugeContent();
    void textsKeptAsGiven_data();
    void textsKeptAsGiven();
    void nodeEquality();
    void nodeIdentityIsTheRecordId();
    void sortTiesAreBrokenById();
};

namespace {

QString repeated(const QString &unit, int count)
{
    QString result;
    for (int i = 0; i < count; ++i)
        result += unit;
    return result;
}

std::optional<QString> text(const char16_t *value)
{
    return QString::fromUtf16(value);
}

} // namespace

void RecordsTest::displayName_data()
{
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<std::optional<QString>>("title");
    QTest::addColumn<std::optional<QString>>("content");
    QTest::addColumn<QString>("expected");

    const QString folder = QString::fromUtf16(u"\U0001F4C1  ");
    const QString fifty = repeated(QStringLiteral("a"), 50);
    // "e" + combining acute, and a family emoji joined by ZWJs: several code points per character.
    const QString accented = QString::fromUtf16(u"e\u0301");
    const QString family = QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467");

    QTest::newRow("folder without title") << true << std::optional<QString>() << text(u"x") << folder;
    QTest::newRow("folder with title") << true << text(u"Work") << text(u"x") << folder + QStringLiteral("Work");
    QTest::newRow("single-blank title") << false << text(u" ") << text(u"content") << QStringLiteral(" ");
    QTest::newRow("empty title falls back to content") << false << text(u"") << text(u"abc") << QStringLiteral("abc");
    QTest::newRow("50 characters") << false << std::optional<QString>() << std::optional(fifty) << fifty;
    QTest::newRow("51 characters") << false << std::optional<QString>() << std::optional(fifty + QStringLiteral("b"))
                                   << fifty + QStringLiteral("...");
    QTest::newRow("60 accented letters") << false << std::optional<QString>() << std::optional(repeated(accented, 60))
                                         << repeated(accented, 50) + QStringLiteral("...");
    QTest::newRow("60 family emoji") << false << std::optional<QString>() << std::optional(repeated(family, 60))
                                     << repeated(family, 50) + QStringLiteral("...");
    QTest::newRow("50 family emoji") << false << std::optional<QString>() << std::optional(repeated(family, 50))
                                     << repeated(family, 50);
    QTest::newRow("neither title nor content") << false << std::optional<QString>() << std::optional<QString>()
                                               << QString();
    QTest::newRow("content with NUL") << false << std::optional<QString>() << std::optional(QString(QChar(0)) + "x")
                                      << QString(QChar(0)) + "x";
}

void RecordsTest::displayName()
{
    QFETCH(bool, isFolder);
    QFETCH(std::optional<QString>, title);
    QFETCH(std::optional<QString>, content);
    QFETCH(QString, expected);

    Snippet snippet;
    snippet.setIsFolder(isFolder);
    snippet.setTitle(title);
    snippet.setContent(content);
    QCOMPARE(kestrova::displayName(snippet), expected);
    // Beside a folder icon, the same text without the symbol.
    QCOMPARE(kestrova::displayNameBesideIcon(snippet), isFolder ? expected.mid(kestrova::folderSymbol.size()) : expected);
}

void RecordsTest::displayNameIsCheapOnHugeContent()
{
    // A grapheme that keeps going for a long time (many combining marks) sits past the window,
    // and the window must grow for a cluster longer than it.
    Snippet snippet;
    const QString marks = repeated(QString::fromUtf16(u"\u0301"), 5000);
    snippet.setContent(repeated(QStringLiteral("x"), 49) + QStringLiteral("y") + marks + QStringLiteral("z")
                       + repeated(QStringLiteral("w"), 8 << 20));
    QCOMPARE(kestrova::displayName(snippet),
             repeated(QStringLiteral("x"), 49) + QStringLiteral("y") + marks + QStringLiteral("..."));
}

// Title and content share their storage and each has its own compact form: whatever mix is set,
// each reads back as it was given, absent stays apart from empty, and one never disturbs the other.
void RecordsTest::textsKeptAsGiven_data()
{
    QTest::addColumn<std::optional<QString>>("title");
    QTest::addColumn<std::optional<QString>>("content");
    QTest::newRow("both Latin-1") << text(u"Grüße") << text(u"Text of reply 7, ÿ at the end\n");
    QTest::newRow("wide title, Latin-1 content") << text(u"Ω folder 🌫") << text(u"plain");
    QTest::newRow("Latin-1 title, wide content") << text(u"plain") << text(u"日本語 and 🌫 and é");
    QTest::newRow("both wide") << text(u"Ωmega") << text(u"€uro");
    QTest::newRow("empty title, absent content") << text(u"") << std::optional<QString>();
    QTest::newRow("absent title, empty content") << std::optional<QString>() << text(u"");
    QTest::newRow("a NUL inside") << std::optional(QString::fromLatin1("a\0b", 3)) << text(u"c");
}

void RecordsTest::textsKeptAsGiven()
{
    QFETCH(std::optional<QString>, title);
    QFETCH(std::optional<QString>, content);
    for (const bool titleFirst : {true, false}) {
        Snippet snippet;
        snippet.setTitle(QStringLiteral("before"));
        snippet.setContent(QStringLiteral("ünd before"));
        if (titleFirst)
            snippet.setTitle(title);
        snippet.setContent(content);
        if (!titleFirst)
            snippet.setTitle(title);
        QCOMPARE(snippet.title(), title);
        QCOMPARE(snippet.content(), content);
        QCOMPARE(snippet.title().has_value(), title.has_value());
        QCOMPARE(snippet.content().has_value(), content.has_value());
        QCOMPARE(snippet.value(SnippetAttribute::title).isNull(), !title);
        QCOMPARE(snippet.value(SnippetAttribute::content).toString(), content.value_or(QString()));

        const quint32 revision = snippet.textRevision();
        Snippet same;
        same.setTitle(title);
        same.setContent(content);
        same.setContent(content); // the same text again is no change
        snippet.setTitle(title);
        QCOMPARE(snippet.textRevision(), revision);
        QCOMPARE(same.title(), title);
        QCOMPARE(same.content(), content);
    }
}

void RecordsTest::nodeEquality()
{
    auto a = std::make_shared<Snippet>();
    auto b = std::make_shared<Snippet>();
    const QUuid id = QUuid::createUuid();
    for (const auto &record : {a, b}) {
        record->setId(id);
        record->setTitle(QStringLiteral("same"));
    }
    QVERIFY(!(SnippetNode(a) == SnippetNode(b)));
    QVERIFY(SnippetNode(a) == SnippetNode(a));
    QVERIFY(!(SnippetNode(a, QList<SnippetNode>{}, true) == SnippetNode(a, QList<SnippetNode>{}, false)));
    QVERIFY(!(SnippetNode(a, QList<SnippetNode>{}) == SnippetNode(a)));
    QVERIFY(SnippetNode(a, QList<SnippetNode>{SnippetNode(b)}) == SnippetNode(a, QList<SnippetNode>{SnippetNode(b)}));
    QVERIFY(!(SnippetNode(a, QList<SnippetNode>{SnippetNode(b)}) == SnippetNode(a, QList<SnippetNode>{SnippetNode(a)})));
}

void RecordsTest::nodeIdentityIsTheRecordId()
{
    auto record = std::make_shared<Snippet>();
    QCOMPARE(SnippetNode(record).id(), std::optional<QUuid>());
    const QUuid id = QUuid::createUuid();
    record->setId(id);
    QCOMPARE(SnippetNode(record).id(), std::optional(id));
}

void RecordsTest::sortTiesAreBrokenById()
{
    Snippet low, high, absent, later;
    low.setId(QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-0000000000ff")));
    high.setId(QUuid::fromString(QStringLiteral("ff000000-0000-0000-0000-000000000000")));
    later.setOrder(1);
    QVERIFY(snippetOrderLess(absent, low));
    QVERIFY(snippetOrderLess(low, high));
    QVERIFY(!snippetOrderLess(high, low));
    QVERIFY(snippetOrderLess(high, later));

    Clip newest, older;
    newest.setPosition(1);
    older.setPosition(2);
    QVERIFY(clipOrderLess(newest, older));
}

QTEST_GUILESS_MAIN(RecordsTest)
#include "tst_Records.moc"
