#include "app/PanelPlacement.h"

#include <QTest>

using namespace kestrova;

class PanelPlacementTest : public QObject
{
    Q_OBJECT

private slots:
    // The menu's rule, in screen coordinates with y down: the bottom-left formulas
    // "y ← max(m.y, 145)" become "top ← min(pointer y, bottom − 145)".
    void nextToThePointer_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("topLeft");
        const QRect screen(0, 0, 1440, 900);
        QTest::newRow("free space") << QPoint(100, 300) << screen << QPoint(105, 300);
        QTest::newRow("right edge") << QPoint(1400, 300) << screen << QPoint(1190, 300);
        QTest::newRow("bottom edge") << QPoint(100, 860) << screen << QPoint(105, 755);
        QTest::newRow("corner") << QPoint(1439, 899) << screen << QPoint(1190, 755);
        QTest::newRow("second screen on the right")
            << QPoint(2000, 500) << QRect(1440, 0, 1920, 1080) << QPoint(2005, 500);
        QTest::newRow("second screen, its right edge")
            << QPoint(3350, 1070) << QRect(1440, 0, 1920, 1080) << QPoint(3110, 935);
        QTest::newRow("panel at the bottom of the screen")
            << QPoint(500, 790) << QRect(0, 0, 1280, 776) << QPoint(505, 631);
        QTest::newRow("pointer over a panel at the top of the screen")
            << QPoint(500, 10) << QRect(0, 24, 1280, 776) << QPoint(505, 24);
    }

    void nextToThePointer()
    {
        QFETCH(QPoint, pointer);
        QFETCH(QRect, available);
        QFETCH(QPoint, topLeft);
        QCOMPARE(panelTopLeft(pointer, available, QSize(250, 145)), topLeft);
    }
};

QTEST_APPLESS_MAIN(PanelPlacementTest)
#include "tst_PanelPlacement.moc"
