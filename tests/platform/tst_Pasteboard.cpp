#include "platform/MemoryPasteboard.h"
#include "platform/SystemPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

using namespace kestrova;

class PasteboardTest : public QObject
{
    Q_OBJECT

private slots:
    void memoryPasteboardCountsEveryChange()
    {
        MemoryPasteboard board;
        const qint64 start = board.changeCount();
        board.setExternal(QStringLiteral("from another app"));
        QVERIFY(board.changeCount() != start);
        QCOMPARE(board.string(), std::optional<QString>(QStringLiteral("from another app")));

        const qint64 external = board.changeCount();
        board.clearContents();
        board.setString(QStringLiteral("ours"));
        QVERIFY(board.changeCount() != external);
        QCOMPARE(board.string(), std::optional<QString>(QStringLiteral("ours")));

        board.setExternal(std::nullopt);
        QCOMPARE(board.string(), std::nullopt);
        board.setExternal(QStringLiteral("hunter2"), true);
        QVERIFY(board.isSecret());
    }

    void systemPasteboardCountsExternalAndOwnWrites()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        SystemPasteboard board(clipboard);

        qint64 before = board.changeCount();
        clipboard->setText(QStringLiteral("copied elsewhere")); // another writer of the same clipboard
        QTRY_VERIFY(board.changeCount() != before);
        QCOMPARE(board.string(), std::optional<QString>(QStringLiteral("copied elsewhere")));

        before = board.changeCount();
        board.clearContents();
        board.setString(QStringLiteral("pasted from the menu"));
        QVERIFY(board.changeCount() != before);
        QCOMPARE(board.string(), std::optional<QString>(QStringLiteral("pasted from the menu")));
        QVERIFY(!board.isSecret());
    }

    void systemPasteboardNonTextAndSecrets()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        SystemPasteboard board(clipboard);

        auto *image = new QMimeData;
        image->setData(QStringLiteral("image/png"), QByteArray("\x89PNG", 4));
        clipboard->setMimeData(image);
        QCOMPARE(board.string(), std::nullopt);

        auto *secret = new QMimeData;
        secret->setText(QStringLiteral("hunter2"));
        secret->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
        clipboard->setMimeData(secret);
        QVERIFY(board.isSecret());
    }

    void systemPasteboardOddText()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        SystemPasteboard board(clipboard);

        const QString withNul = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b");
        clipboard->setText(withNul);
        QCOMPARE(board.string(), std::optional<QString>(withNul));

        auto *invalid = new QMimeData;
        invalid->setData(QStringLiteral("text/plain"), QByteArray("ok \xff\xfe end"));
        clipboard->setMimeData(invalid);
        const auto text = board.string();
        QVERIFY(text.has_value());
        QVERIFY(text->startsWith(QStringLiteral("ok ")));

        const QString huge(20 * 1024 * 1024, QChar(u'x'));
        clipboard->setText(huge);
        QCOMPARE(board.string()->size(), huge.size());
    }
};

QTEST_MAIN(PasteboardTest)
#include "tst_Pasteboard.moc"
