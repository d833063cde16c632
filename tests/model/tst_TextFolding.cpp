#include "model/TextFolding.h"

#include <QTest>

using namespace kestrova;

class TextFoldingTest : public QObject
{
    Q_OBJECT
private slots:
    void contains_data();
    void contains();
    void cacheFollowsChanges();
};

void TextFoldingTest::contains_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("expected");

    QTest::newRow("case") << "Hello World" << "wORLD" << true;
    QTest::newRow("accent in text") << QStringLiteral("Café crème") << "cafe creme" << true;
    QTest::newRow("accent in search") << "resume" << QStringLiteral("RÉSUMÉ") << true;
    QTest::newRow("decomposed accent") << QStringLiteral("Cafe\u0301") << QStringLiteral("café") << true;
    QTest::newRow("sharp s") << QStringLiteral("Straße") << "STRASSE" << true;
    QTest::newRow("capital sharp s") << QStringLiteral("STRA\u1E9EE") << QStringLiteral("straße") << true;
    QTest::newRow("ligature") << QStringLiteral("\uFB01le") << "FILE" << true;
    QTest::newRow("greek final sigma") << QStringLiteral("ΟΔΟΣ") << QStringLiteral("οδος") << true;
    QTest::newRow("regex characters are plain") << "a.*b" << ".*" << true;
    QTest::newRow("regex not interpreted") << "axxb" << "a.*b" << false;
    QTest::newRow("emoji") << QStringLiteral("ship it 🚀 now") << QStringLiteral("🚀") << true;
    QTest::newRow("combining mark alone") << "abc" << QStringLiteral("\u0301") << true;
    QTest::newRow("only spaces") << "a b" << "  " << false;
    QTest::newRow("empty search") << "anything" << "" << true;
    QTest::newRow("empty text") << "" << "x" << false;
    QTest::newRow("different letters") << "cafe" << "cafa" << false;
}

void TextFoldingTest::contains()
{
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(bool, expected);
    QCOMPARE(containsFolded(foldedForSearch(text), foldedForSearch(search)), expected);
}

void TextFoldingTest::cacheFollowsChanges()
{
    FoldedText cache;
    QString title = QStringLiteral("Émile");
    QCOMPARE(cache.of(title), QStringLiteral("emile"));
    title[0] = QLatin1Char('O'); // detaches: a new buffer
    QCOMPARE(cache.of(title), QStringLiteral("omile"));
    QString same = QStringLiteral("OMILE");
    QCOMPARE(cache.of(same), QStringLiteral("omile"));
}

QTEST_APPLESS_MAIN(TextFoldingTest)
#include "tst_TextFolding.moc"
