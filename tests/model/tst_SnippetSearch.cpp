#include "model/SnippetSearch.h"

#include <QTest>

using namespace kestrova;

namespace {

SnippetPtr snippet(std::optional<QString> title, std::optional<QString> content)
{
    auto r = std::make_shared<Snippet>();
    r->setTitle(std::move(title));
    r->setContent(std::move(content));
    return r;
}

QList<bool> flags(SnippetSearch &search, const QList<SnippetPtr> &records, const QString &text)
{
    search.update(records);
    const auto &matches = search.matches(text);
    return QList<bool>(matches.begin(), matches.end());
}

} // namespace

class TestSnippetSearch : public QObject
{
    Q_OBJECT
private slots:
    void titleOrContent();
    void neverAcrossTexts_data();
    void neverAcrossTexts();
    void followsRecordChanges();
    void followsReorderedRecords();
};

void TestSnippetSearch::titleOrContent()
{
    const QList<SnippetPtr> records{snippet(QStringLiteral("Épée"), std::nullopt), snippet(std::nullopt, "epee and shield"),
                                    snippet(std::nullopt, std::nullopt), snippet("sword", "blade")};
    SnippetSearch search;
    QCOMPARE(flags(search, records, "EPEE"), QList<bool>({true, true, false, false}));
    QCOMPARE(flags(search, records, ""), QList<bool>({true, true, true, true}));
    QCOMPARE(flags(search, records, "lad"), QList<bool>({false, false, false, true}));
}

// Title and content are two texts: a search never matches across the seam between them, nor
// across the seam between two records; a NUL inside a text is an ordinary character.
void TestSnippetSearch::neverAcrossTexts_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QList<bool>>("expected");
    QTest::newRow("title end + content start") << "bc" << QList<bool>({false, false});
    QTest::newRow("content end + next title") << "de" << QList<bool>({false, false});
    QTest::newRow("a NUL in the search, found") << QString::fromLatin1("x\0y", 3) << QList<bool>({false, true});
    QTest::newRow("a NUL in the search across the seam") << QString::fromLatin1("b\0c", 3) << QList<bool>({false, false});
    QTest::newRow("text after a NUL") << "yz" << QList<bool>({false, true});
}

void TestSnippetSearch::neverAcrossTexts()
{
    QFETCH(QString, search);
    QFETCH(QList<bool>, expected);
    const QList<SnippetPtr> records{snippet("ab", "cd"), snippet("ef", QString::fromLatin1("x\0yz", 4))};
    SnippetSearch s;
    QCOMPARE(flags(s, records, search), expected);
}

// A record edited while the menu is open is matched on its new text at the next keystroke.
void TestSnippetSearch::followsRecordChanges()
{
    const QList<SnippetPtr> records{snippet("alpha", "one"), snippet("beta", "two")};
    SnippetSearch search;
    QCOMPARE(flags(search, records, "gam"), QList<bool>({false, false}));
    records[1]->setTitle(QStringLiteral("Gamma"));
    QCOMPARE(flags(search, records, "gam"), QList<bool>({false, true}));
    records[1]->setTitle(std::nullopt);
    records[0]->setContent(QStringLiteral("GÄMMA rays"));
    QCOMPARE(flags(search, records, "gam"), QList<bool>({true, false}));
    // As a merge or a store load gives it, through the generic attribute.
    records[1]->setValue(SnippetAttribute::content, QStringLiteral("gamut"));
    records[0]->setValue(SnippetAttribute::content, QVariant());
    QCOMPARE(flags(search, records, "gam"), QList<bool>({false, true}));
}

void TestSnippetSearch::followsReorderedRecords()
{
    QList<SnippetPtr> records{snippet("one", ""), snippet("two", ""), snippet("three", "")};
    SnippetSearch search;
    QCOMPARE(flags(search, records, "t"), QList<bool>({false, true, true}));
    records.move(0, 2);
    records.removeAt(0);
    records.prepend(snippet("tea", ""));
    QCOMPARE(flags(search, records, "t"), QList<bool>({true, true, false}));
    QCOMPARE(flags(search, records, "o"), QList<bool>({false, false, true}));
}

QTEST_GUILESS_MAIN(TestSnippetSearch)
#include "tst_SnippetSearch.moc"
