#include "menu/ClipRowText.h"

#include <QTest>

using namespace kestrova;

namespace {

// The rule applied literally to the whole text: what the row must show, up to its length cap.
QString literalRule(const QString &content)
{
    QString s = content.trimmed();
    s.replace(u'\n', u' ');
    s.replace(QStringLiteral("  "), QString());
    return s;
}

} // namespace

class ClipRowTextTest : public QObject
{
    Q_OBJECT
private slots:
    void rowText_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blanks at both ends, one newline") << "  hello\nworld \n" << "hello world";
        QTest::newRow("two newlines join the words") << "hello\n\nworld" << "helloworld";
        QTest::newRow("three spaces leave one") << "hello   world" << "hello world";
        QTest::newRow("four spaces leave none") << "a    b" << "ab";
        QTest::newRow("space and newline count together") << "a \n b" << "a b";
        QTest::newRow("tab is kept inside") << "a\t\tb" << "a\t\tb";
        QTest::newRow("tabs and returns trimmed") << "\t\r\n a \t\r\n" << "a";
        QTest::newRow("tab splits the runs") << "a  \t  b" << "a\tb";
        QTest::newRow("crlf keeps the return") << "a\r\nb" << "a\r b";
        QTest::newRow("only whitespace") << " \n\t " << "";
        QTest::newRow("emoji kept whole") << QString::fromUtf8("\xF0\x9F\x98\x80  x") << QString::fromUtf8("\xF0\x9F\x98\x80x");
    }
    void rowText()
    {
        QFETCH(QString, content);
        QFETCH(QString, expected);
        QCOMPARE(kestrova::rowText(content), expected);
        QCOMPARE(kestrova::rowText(content), literalRule(content));
    }

    // Long contents: the row shows the start of what the literal rule gives, never more than the
    // cap, and cutting never splits a character or leaves whitespace the whole text would trim.
    void longContent_data()
    {
        QTest::addColumn<QString>("content");
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("many words") << QStringLiteral("word  word\n").repeated(200'000);
        QTest::newRow("emoji across the cut") << (QStringLiteral("a") + emoji.repeated(rowTextLimit));
        QTest::newRow("long text then tabs") << (QStringLiteral("x").repeated(rowTextLimit - 10) + QStringLiteral("\t").repeated(50));
        QTest::newRow("huge blank gap") << (QStringLiteral("a") + QStringLiteral(" ").repeated(3'000'001) + QStringLiteral("b"));
        QTest::newRow("exactly the cap") << QStringLiteral("y").repeated(rowTextLimit) + QStringLiteral("\n\n");
    }
    void longContent()
    {
        QFETCH(QString, content);
        const QString row = kestrova::rowText(content);
        const QString literal = literalRule(content);
        QVERIFY(row.size() <= rowTextLimit);
        QVERIFY(row.size() >= std::min(literal.size(), rowTextLimit - 1));
        QVERIFY(literal.startsWith(row));
        QVERIFY(row.isEmpty() || !row.back().isHighSurrogate());
    }

    // The content as stored, unless it would make a tooltip bigger than the list it explains.
    void tooltip_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("tooltip");
        const QString line = QStringLiteral("t").repeated(tooltipLineLength);
        const QString lines = QStringList(tooltipLines, QStringLiteral("x")).join(u'\n');
        QTest::newRow("short, kept as is") << QStringLiteral("  keep\n  me as is  ") << QStringLiteral("  keep\n  me as is  ");
        QTest::newRow("a line of the width") << line << line;
        QTest::newRow("a longer line breaks") << line + QStringLiteral("uu") << line + QStringLiteral("\nuu");
        QTest::newRow("as many lines as fit") << lines << lines;
        QTest::newRow("one line more: cut") << lines + QStringLiteral("\nmore") << lines + QChar(0x2026);
        QTest::newRow("empty lines count") << QStringLiteral("\n").repeated(40)
                                          << QStringLiteral("\n").repeated(tooltipLines - 1) + QChar(0x2026);
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("no surrogate pair split") << QStringLiteral("a") + emoji.repeated(40)
                                                << QStringLiteral("a") + emoji.repeated(39) + u'\n' + emoji;
    }

    void tooltip()
    {
        QFETCH(QString, content);
        QFETCH(QString, tooltip);
        QCOMPARE(tooltipText(content), tooltip);
    }

    void tooltipOfAHugeClip()
    {
        const QString tip = tooltipText(QStringLiteral("z").repeated(20'000'000));
        QCOMPARE(tip.count(u'\n'), tooltipLines - 1);
        QCOMPARE(tip.size(), tooltipLines * (tooltipLineLength + 1));
        QVERIFY(tip.endsWith(QChar(0x2026)));
    }
};

QTEST_GUILESS_MAIN(ClipRowTextTest)
#include "tst_ClipRowText.moc"
