#include "app/FloatingPanel.h"
#include "platform/PanelKeyboard.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace kestrova;

namespace {

// A session where the panel takes the focus (Wayland), and says whether the window system took it.
class FocusingPanelKeyboard : public MemoryPanelKeyboard
{
public:
    bool takesFocus() const override { return true; }
    bool focusTaken(const QWindow &) const override { return taken; }
    bool focusGiven(const QWindow &) const override { return given; }

    bool taken = false;
    bool given = true;
};

} // namespace

class TestFloatingPanel : public QObject
{
    Q_OBJECT
private slots:
    void pressOutsideTheShapeCloses_data();
    void pressOutsideTheShapeCloses();
    void lossOfFocusCloses_data();
    void lossOfFocusCloses();
    void focusNeverGivenCloses_data();
    void focusNeverGivenCloses();
    void closingKeepsTheWindow_data();
    void closingKeepsTheWindow();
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

void TestFloatingPanel::lossOfFocusCloses_data()
{
    QTest::addColumn<bool>("taken");
    QTest::newRow("the window system took the focus") << true;
    QTest::newRow("the focus not given yet, or still held") << false;
}

// A panel that takes the focus closes when the window system takes the focus away; a
// deactivation while the focus is on its way or still there (the toolkit's late word about a
// window closed just before) leaves it open.
void TestFloatingPanel::lossOfFocusCloses()
{
    QFETCH(bool, taken);
    bool presented = false;
    FocusingPanelKeyboard keyboard;
    FloatingPanel panel(QRect(0, 0, 250, 145), presented, keyboard);
    panel.orderFront();
    panel.makeKeyWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QSignalSpy resigned(&panel, &FloatingPanel::resignedKey);

    keyboard.taken = taken;
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&panel, &deactivate);
    QCOMPARE(resigned.size(), taken ? 1 : 0);
    QCOMPARE(panel.isVisible(), !taken);
}

void TestFloatingPanel::focusNeverGivenCloses_data()
{
    QTest::addColumn<bool>("given");
    QTest::newRow("the window system gave the focus") << true;
    // XWayland: the toolkit calls the panel active as it maps, whatever the server does.
    QTest::newRow("active by the toolkit's word only") << false;
}

// A panel that takes the focus and never gets it can take no key, not even Escape: it goes once
// its wait is over, unless the window system too gave it the focus.
void TestFloatingPanel::focusNeverGivenCloses()
{
    QFETCH(bool, given);
    const bool closes = !given;
    bool presented = false;
    FocusingPanelKeyboard keyboard;
    keyboard.given = given;
    FloatingPanel panel(QRect(0, 0, 250, 145), presented, keyboard);
    auto *bound = panel.findChild<QTimer *>(QStringLiteral("focusBound"));
    QVERIFY(bound);
    panel.orderFront();
    panel.makeKeyWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&panel, &activate);
    QSignalSpy resigned(&panel, &FloatingPanel::resignedKey);

    QSignalSpy expired(bound, &QTimer::timeout);
    bound->start(0);
    QVERIFY(expired.wait());
    QCOMPARE(resigned.size(), closes ? 1 : 0);
    QCOMPARE(panel.isVisible(), !closes);
}

void TestFloatingPanel::closingKeepsTheWindow_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close()") << QStringLiteral("widget");
    QTest::newRow("Escape") << QStringLiteral("escape");
    // The application's quit closes every window and stops at one that refuses.
    QTest::newRow("the window's close, as at a quit") << QStringLiteral("window");
}

// The panel is one window for the program's life: closed and opened again, it maps the same
// native window. A close is taken as done, not refused.
void TestFloatingPanel::closingKeepsTheWindow()
{
    QFETCH(QString, how);
    bool presented = false;
    MemoryPanelKeyboard keyboard;
    FloatingPanel panel(QRect(0, 0, 250, 145), presented, keyboard);
    panel.orderFront();
    panel.makeKeyWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const WId first = panel.winId();
    QSignalSpy resigned(&panel, &FloatingPanel::resignedKey);

    if (how == QLatin1String("escape"))
        QTest::keyClick(&panel, Qt::Key_Escape);
    else
        QVERIFY(how == QLatin1String("window") ? panel.windowHandle()->close() : panel.close());
    QCOMPARE(resigned.size(), 1);
    QVERIFY(!panel.isVisible());
    QVERIFY(panel.windowHandle()->handle());

    panel.orderFront();
    panel.makeKeyWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCOMPARE(panel.winId(), first);
}

QTEST_MAIN(TestFloatingPanel)
#include "tst_FloatingPanel.moc"
