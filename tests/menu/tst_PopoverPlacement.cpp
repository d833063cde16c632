#include "menu/PopoverPlacement.h"

#include <QTest>

using namespace kestrova;

// A menu of rows 250 × 145 at the screen's (x, y), its Snippets row at 70..105 inside it, and a
// list of 300 × 400 beside it, on a screen of 1280 × 800 (or a second one to its right).
class PopoverPlacementTest : public QObject
{
    Q_OBJECT

private slots:
    void besideTheRows_data()
    {
        QTest::addColumn<QPoint>("rows");
        QTest::addColumn<QRect>("room");
        QTest::addColumn<QRect>("list");
        const QRect screen(0, 0, 1280, 800);
        const QRect second(1280, 0, 1280, 800);
        // Centred on the row: its middle, 87.5 below the rows' top, less half the list, rounded down.
        QTest::newRow("middle of the screen") << QPoint(300, 300) << screen << QRect(550, 188, 300, 400);
        QTest::newRow("top left corner") << QPoint(0, 0) << screen << QRect(250, 0, 300, 400);
        QTest::newRow("top right corner") << QPoint(1030, 0) << screen << QRect(730, 0, 300, 400);
        QTest::newRow("bottom left corner") << QPoint(0, 655) << screen << QRect(250, 400, 300, 400);
        QTest::newRow("bottom right corner") << QPoint(1030, 655) << screen << QRect(730, 400, 300, 400);
        QTest::newRow("right edge of the first of two screens")
            << QPoint(1000, 300) << screen << QRect(700, 188, 300, 400);
        QTest::newRow("second screen, its left edge") << QPoint(1280, 300) << second << QRect(1530, 188, 300, 400);
        QTest::newRow("second screen, its bottom right corner")
            << QPoint(2310, 655) << second << QRect(2010, 400, 300, 400);
        QTest::newRow("a screen lower than the list") << QPoint(0, 0) << QRect(0, 0, 1280, 300)
                                                       << QRect(250, 0, 300, 300);
        QTest::newRow("no room on either side: the wider") << QPoint(200, 300) << QRect(0, 0, 700, 800)
                                                            << QRect(450, 188, 300, 400);
        QTest::newRow("no limit") << QPoint(1100, 700) << QRect() << QRect(1350, 588, 300, 400);
    }

    void besideTheRows()
    {
        QFETCH(QPoint, rows);
        QFETCH(QRect, room);
        QFETCH(QRect, list);
        const QRect menu(rows, QSize(250, 145));
        const QRect snippetsRow(rows + QPoint(0, 70), QSize(250, 35));
        QCOMPARE(popoverGeometry(menu, snippetsRow, QSize(300, 400), room), list);
    }
};

QTEST_APPLESS_MAIN(PopoverPlacementTest)
#include "tst_PopoverPlacement.moc"
