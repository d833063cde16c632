#include "editor/LibraryOrder.h"

#include <QTest>

using namespace kestrova;

namespace {

// A library written as letters: upper case are folders, '+' after a folder stores it open.
// "A F+ B C G D" is snippet A, open folder F with B and C, closed folder G with D.
struct Letters
{
    QStringList names;
    QList<bool> folders;
    QList<bool> open;

    explicit Letters(const QString &text)
    {
        for (QString word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const bool isOpen = word.endsWith(QLatin1Char('+'));
            word.remove(QLatin1Char('+'));
            names << word;
            folders << (word == QLatin1String("F") || word == QLatin1String("G") || word == QLatin1String("H"));
            open << isOpen;
        }
    }
};

// The tree written back as letters: "A F+(B C) G(D)".
QString written(const std::vector<TreeEntry> &tree, const Letters &library)
{
    QStringList out;
    for (const TreeEntry &node : tree) {
        QString word = library.names[node.position];
        if (node.members) {
            QStringList members;
            for (int m : *node.members)
                members << library.names[m];
            word += (node.expanded ? QStringLiteral("+(") : QStringLiteral("(")) + members.join(QLatin1Char(' '))
                    + QLatin1Char(')');
        }
        out << word;
    }
    return out.join(QLatin1Char(' '));
}

} // namespace

class LibraryOrderTest : public QObject
{
    Q_OBJECT
private slots:
    void tree_data();
    void tree();
    void moved_data();
    void moved();
    void insertion_data();
    void insertion();
    void folderOrderStaysInRange();
};

void LibraryOrderTest::tree_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("matching"); // letters whose title or content matches; "*" = no search
    QTest::addColumn<QString>("expected");

    QTest::newRow("F open, G closed") << "A F+ B C G D" << "*" << "A F+(B C) G(D)";
    QTest::newRow("search C and F") << "A F+ B C G D" << "C F" << "C F+(B C)";
    QTest::newRow("matching member of matching folder twice") << "F B C" << "F B" << "B F(B C)";
    QTest::newRow("unmatched folder's members drop out") << "A F B G C" << "G" << "G(C)";
    QTest::newRow("matching member of unmatched folder on top") << "A F B C G D" << "D" << "D";
    QTest::newRow("unmatched folder ends the matched one") << "F B G C" << "F C" << "C F(B)";
    QTest::newRow("nothing matches") << "A F B" << "" << "";
    QTest::newRow("empty folders") << "F G+" << "*" << "F() G+()";
    QTest::newRow("top-level only") << "A B" << "*" << "A B";
    QTest::newRow("empty library") << "" << "*" << "";
}

void LibraryOrderTest::tree()
{
    QFETCH(QString, library);
    QFETCH(QString, matching);
    QFETCH(QString, expected);
    const Letters letters(library);
    const bool doSearch = matching != QLatin1String("*");
    const QStringList matched = matching.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const TreeFacts facts{[&](int r) { return letters.folders[r]; },
                          [&](int r) { return matched.contains(letters.names[r]); },
                          [&](int r) { return letters.open[r]; }};
    QCOMPARE(written(buildTreeEntries(int(letters.names.size()), doSearch, facts), letters), expected);
}

void LibraryOrderTest::moved_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("moved");
    QTest::addColumn<int>("destination");
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("one down") << 4 << QList<int>{0} << 3 << QList<int>{1, 2, 0, 3};
    QTest::newRow("one up") << 4 << QList<int>{3} << 1 << QList<int>{0, 3, 1, 2};
    QTest::newRow("block to end") << 5 << QList<int>{1, 2} << 5 << QList<int>{0, 3, 4, 1, 2};
    QTest::newRow("inside the block") << 4 << QList<int>{1, 2} << 2 << QList<int>{0, 1, 2, 3};
    QTest::newRow("just after the block") << 4 << QList<int>{1, 2} << 3 << QList<int>{0, 1, 2, 3};
    QTest::newRow("nothing moved") << 3 << QList<int>{} << 1 << QList<int>{0, 1, 2};
    QTest::newRow("gone positions ignored") << 3 << QList<int>{2, 7, -1} << 0 << QList<int>{2, 0, 1};
    QTest::newRow("destination clamped") << 3 << QList<int>{0} << 99 << QList<int>{1, 2, 0};
}

void LibraryOrderTest::moved()
{
    QFETCH(int, count);
    QFETCH(QList<int>, moved);
    QFETCH(int, destination);
    QFETCH(QList<int>, expected);
    const std::vector<int> sequence = movedSequence(count, std::set<int>(moved.begin(), moved.end()), destination);
    QCOMPARE(QList<int>(sequence.begin(), sequence.end()), expected);
}

void LibraryOrderTest::insertion_data()
{
    QTest::addColumn<QList<int>>("orders");
    QTest::addColumn<int>("after"); // -1: nothing selected
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<int>("newOrder");

    QTest::newRow("at the top") << QList<int>{0, 1, 2} << -1 << QList<int>{1, 2, 3} << 0;
    QTest::newRow("after a folder") << QList<int>{0, 1, 2, 3, 4, 5} << 1 << QList<int>{0, 1, 3, 4, 5, 6} << 2;
    QTest::newRow("gaps kept") << QList<int>{0, 10, 20} << 1 << QList<int>{0, 10, 21} << 11;
    QTest::newRow("shift would pass the top: compact first")
        << QList<int>{0, 5, 32767} << 0 << QList<int>{0, 2, 3} << 1;
    QTest::newRow("after the last at the top of the range")
        << QList<int>{-3, 32767} << 1 << QList<int>{0, 1} << 2;
}

void LibraryOrderTest::insertion()
{
    QFETCH(QList<int>, orders);
    QFETCH(int, after);
    QFETCH(QList<int>, expected);
    QFETCH(int, newOrder);
    const auto plan = insertedOrders(std::vector<int>(orders.begin(), orders.end()),
                                     after < 0 ? std::nullopt : std::optional<int>(after));
    QVERIFY(plan);
    QCOMPARE(QList<int>(plan->orders.begin(), plan->orders.end()), expected);
    QCOMPARE(plan->newOrder, newOrder);
}

void LibraryOrderTest::folderOrderStaysInRange()
{
    QCOMPARE(appendedFolderOrder({0, 1, 2, 3, 4, 5}), std::optional<int>(7));
    QCOMPARE(appendedFolderOrder({}), std::optional<int>(1));
    QCOMPARE(appendedFolderOrder({0, 1, 7, 2}), std::optional<int>(8)); // gaps: past the largest
    QCOMPARE(appendedFolderOrder(std::vector<int>(32766, 0)), std::optional<int>(32767));
    QCOMPARE(appendedFolderOrder(std::vector<int>(32767, 0)), std::nullopt);
    QCOMPARE(appendedFolderOrder({0, 32767}), std::nullopt);
    QVERIFY(!insertedOrders(std::vector<int>(32768, 0), std::nullopt));
}

QTEST_APPLESS_MAIN(LibraryOrderTest)
#include "tst_LibraryOrder.moc"
