#include "model/TextFolding.h"

#include <QRandomGenerator>
#include <QTest>

using namespace kestrova;

class TextFoldingTest : public QObject
{
    Q_OBJECT
private slots:
    void contains_data();
    void contains();
    void stretchesFoldLikeTheWholeText();
};

namespace {

// The folding done on the whole text at once: what the stretch-by-stretch folding must equal.
QString foldedWhole(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString kept;
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const bool pair = decomposed.at(i).isHighSurrogate() && i + 1 < decomposed.size();
        const char32_t c = pair ? QChar::surrogateToUcs4(decomposed.at(i), decomposed.at(i + 1)) : decomposed.at(i).unicode();
        if (QChar::category(c) != QChar::Mark_NonSpacing)
            kept.append(decomposed.mid(i, pair ? 2 : 1));
        i += pair ? 1 : 0;
    }
    return kept.toCaseFolded().replace(QChar(0x00DF), QLatin1String("ss"));
}

} // namespace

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
    QCOMPARE(foldedForSearch(text).contains(foldedForSearch(search)), expected);
}

// Random texts mixing ASCII, Latin letters with and without marks, loose combining marks
// (also right after ASCII), Greek, Cyrillic, Hangul, CJK, ligatures and emoji.
void TextFoldingTest::stretchesFoldLikeTheWholeText()
{
    const QList<char32_t> pool{'a', 'Z', ' ', '5', 0xC9, 0xDF, 0xE6, 0x130, 0x149, 0x17F, 0x1C4, 0x1E9E, 0x24F,
                               0x300, 0x301, 0x327, 0x345, 0x3A3, 0x3C2, 0x390, 0x419, 0x439, 0xAC00, 0x1100,
                               0x1161, 0x4E2D, 0xFB01, 0xFF21, 0x2126, 0x1F680, 0x1F1E9, 0x200D, 0x0F73, 0x0F39};
    QRandomGenerator random(5);
    for (int round = 0; round < 2000; ++round) {
        QString text;
        for (int n = int(random.bounded(12)); n > 0; --n)
            text.append(QString::fromUcs4(&pool[qsizetype(random.bounded(pool.size()))], 1));
        QCOMPARE(foldedForSearch(text), foldedWhole(text));
    }
}

QTEST_APPLESS_MAIN(TextFoldingTest)
#include "tst_TextFolding.moc"
