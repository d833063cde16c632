#include "app/FloatingPanel.h"
#include "platform/PanelKeyboard.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace kestrova;

class TestFloatingPanel : public QObject
{
    Q_OBJECT
private slots:
    void pressOutsideTheShapeCloses_data();
    void pressOutsideTheShapeCloses();
};

void TestFloatingPanel::pressOutsideTheShapeCloses_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("closes");
    // A content of 300 × 200 shaped as rows (left, full height) and a list beside them (right, top half).
    QTest::newRow("on the rows") << QPoint(50, 150) << false;
    QTest::newRow("on the list") << QPoint(250, 50) << false;
    QTest::newRow("beside the rows, below the list") << QPoint(250, 150) << true;
}

// The panel is shaped to its rows and the list beside them: a press in its rectangle but outside
// that shape is a press outside the panel, which closes it, as a press farther away does.
void TestFloatingPanel::pressOutsideTheShapeCloses()
{
    QFETCH(QPoint, at);
    QFETCH(bool, closes);
    bool presented = false;
    MemoryPanelKeyboard keyboard;
    FloatingPanel panel(QRect(0, 0, 250, 145), presented, keyboard);
    auto *content = new QWidget;
    (new QVBoxLayout(content))->addSpacerItem(new QSpacerItem(300, 200));
    content->setContentsMargins(0, 0, 0, 0);
    content->layout()->setContentsMargins(0, 0, 0, 0);
    content->setMask(QRegion(0, 0, 100, 200).united(QRegion(100, 0, 200, 100)));
    panel.setContent(content);
    panel.setFrameTopLeftPoint(QPoint(100, 100));
    panel.orderFront();
    panel.makeKeyWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCOMPARE(panel.size(), QSize(300, 200));
    QSignalSpy resigned(&panel, &FloatingPanel::resignedKey);

    QTest::mousePress(panel.windowHandle(), Qt::LeftButton, {}, at);
    QCOMPARE(resigned.size(), closes ? 1 : 0);
    QCOMPARE(panel.isVisible(), !closes);
}

QTEST_MAIN(TestFloatingPanel)
#include "tst_FloatingPanel.moc"
