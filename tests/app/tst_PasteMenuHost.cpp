#include "app/FloatingPanel.h"
#include "app/PasteMenuHost.h"
#include "platform/Compositor.h"
#include "menu/MenuRowWidget.h"
#include "platform/MemoryPasteboard.h"
#include "platform/PanelKeyboard.h"
#include "platform/PastePending.h"
#include "platform/PointerPlacement.h"
#include "platform/PreferenceKeys.h"
#include "platform/PrimarySelection.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrova;

namespace {

// A session where the panel takes the focus, as in a Wayland session.
class FocusingPanelKeyboard : public MemoryPanelKeyboard
{
public:
    bool takesFocus() const override { return true; }
};

} // namespace

class TestPasteMenuHost : public QObject
{
    Q_OBJECT
private slots:
    void pasteThatCannotBeTypedIsReported();
    void focusedPanelOpensAtKnownPointer_data();
    void focusedPanelOpensAtKnownPointer();
    void quickAddInATerminalTakesItsSelection();
    void panelIsAsTallAsItsRows();
};

// A terminal gets no copy chord (it may be an interrupt there): its selection, PRIMARY, goes on
// the clipboard, and the Add Snippet window opens with it at once.
void TestPasteMenuHost::quickAddInATerminalTakesItsSelection()
{
    bool presented = false;
    MemoryPanelKeyboard keyboard;
    MemoryCompositor compositor;
    FloatingPanel panel(QRect(0, 0, 250, 145), presented, keyboard);
    MemoryKeySynthesizer synthesizer;
    MemoryActiveWindow activeWindow;
    activeWindow.setFront(FrontWindow{7, 7, QStringLiteral("xterm"), QStringLiteral("XTerm")});
    MemoryPasteboard pasteboard;
    pasteboard.setString(QStringLiteral("copied before"));
    MemoryPrimarySelection selection;
    selection.setText(QStringLiteral("selected in xterm"));
    int addWindows = 0;
    PasteMenuHost host({panel, synthesizer, activeWindow, compositor, pasteboard, selection, {}, [&] { ++addWindows; },
                        {}, {}});
    QSignalSpy posted(&synthesizer, &KeySynthesizer::posted);

    host.copyAndAdd();
    QCOMPARE(addWindows, 1);
    QCOMPARE(pasteboard.string(), std::optional<QString>(QStringLiteral("selected in xterm")));
    QCOMPARE(posted.size(), 0);
}

// Where no key can be typed, a pick stays on the clipboard: the host says the paste did not
// happen (never that it did), and the copy-and-add still opens its window, with what the
// clipboard holds.
void TestPasteMenuHost::pasteThatCannotBeTypedIsReported()
{
    bool presented = false;
    MemoryPanelKeyboard keyboard;
    MemoryCompositor compositor;
    FloatingPanel panel(QRect(0, 0, 250, 145), presented, keyboard);
    UnavailableKeySynthesizer synthesizer;
    MemoryActiveWindow activeWindow;
    int addWindows = 0;
    MemoryPasteboard pasteboard;
    MemoryPrimarySelection selection;
    PasteMenuHost host({panel, synthesizer, activeWindow, compositor, pasteboard, selection, {}, [&] { ++addWindows; },
                        {}, {}});
    QSignalSpy notPasted(&host, &PasteMenuHost::pasteNotPosted);
    QSignalSpy posted(&synthesizer, &KeySynthesizer::posted);

    setPastePending(true);
    host.performPendingPaste(FrontWindow{7, 7, QStringLiteral("foot"), QStringLiteral("foot")});
    QCOMPARE(notPasted.size(), 1);
    QVERIFY(!isPastePending());

    host.copyAndAdd();
    QTRY_COMPARE_WITH_TIMEOUT(addWindows, 1, 5000);
    QCOMPARE(notPasted.size(), 1); // the copy is not a paste
    QCOMPARE(posted.size(), 0);
}

// A panel that takes the focus (a Wayland session) opens beside the pointer when the session
// tells where it is, and in the middle of the screen when it doesn't; it is a window of its own
// that the window manager manages (no popup).
void TestPasteMenuHost::focusedPanelOpensAtKnownPointer_data()
{
    QTest::addColumn<std::optional<QPoint>>("pointer");
    QTest::newRow("pointer known") << std::optional<QPoint>(QPoint(40, 30));
    QTest::newRow("pointer unknown") << std::optional<QPoint>();
}

void TestPasteMenuHost::focusedPanelOpensAtKnownPointer()
{
    QFETCH(std::optional<QPoint>, pointer);
    bool presented = false;
    FocusingPanelKeyboard keyboard;
    MemoryCompositor compositor;
    MemoryPointerPlacement placement;
    placement.setPointer(pointer);
    FloatingPanel panel(QRect(0, 0, 250, 145), presented, keyboard, &placement);
    QCOMPARE(panel.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    MemoryKeySynthesizer synthesizer;
    MemoryActiveWindow activeWindow;
    MemoryPasteboard pasteboard;
    MemoryPrimarySelection selection;
    PasteMenuHost host({panel, synthesizer, activeWindow, compositor, pasteboard, selection, {}, {}, {}, {}, &placement});
    QCursor::setPos(5, 5); // the toolkit's own idea of the pointer plays no part
    host.openPasteMenu();
    QCOMPARE(keyboard.grabs().size(), 1);
    const QRect available = panel.screen()->availableGeometry();
    const QString where = QStringLiteral("panel at %1,%2 %3x%4").arg(panel.x()).arg(panel.y()).arg(panel.width()).arg(panel.height());
    if (pointer) {
        QVERIFY2(panel.pos() == QPoint(45, 30), qPrintable(where));
    } else {
        QVERIFY2(qAbs(panel.geometry().center().x() - available.center().x()) <= 1
                     && qAbs(panel.geometry().center().y() - available.center().y()) <= 1,
                 qPrintable(where));
    }
    panel.close();
}

// With history off the panel has two rows, not the room of four: it ends below its last row
// (and its frame), grows when history is turned on while it is open, keeps its height while the
// clear confirmation shows, and shrinks again at the next opening once history is off.
void TestPasteMenuHost::panelIsAsTallAsItsRows()
{
    const QTemporaryDir dir{test::testRoot() + QStringLiteral("/prefs-XXXXXX")};
    Preferences preferences(dir.filePath(QStringLiteral("Kestrova.conf")));
    Preference<bool> history = prefs::clipHistoryCell(preferences);
    history.set(false);
    bool presented = false;
    MemoryPanelKeyboard keyboard;
    MemoryCompositor compositor;
    FloatingPanel panel(QRect(0, 0, 250, 145), presented, keyboard);
    MemoryKeySynthesizer synthesizer;
    MemoryActiveWindow activeWindow;
    MemoryPasteboard pasteboard;
    MemoryPrimarySelection selection;
    const auto environment = [&] {
        MenuEnvironment menu;
        menu.preferences = &preferences;
        return menu;
    };
    PasteMenuHost host({panel, synthesizer, activeWindow, compositor, pasteboard, selection, environment, {}, {}, {}});
    // The last row's bottom edge, in the panel, and the frame below it.
    const auto rowsEnd = [&] {
        const MenuRowWidget *last = host.menu()->row(MenuModel::quickAdd);
        return last->mapTo(&panel, QPoint(0, last->height())).y() + 1;
    };
    const auto describe = [&] { return qPrintable(QStringLiteral("panel %1 high, rows end at %2").arg(panel.height()).arg(rowsEnd())); };

    host.openPasteMenu();
    QVERIFY(!host.menu()->row(MenuKeyboardModel::historyRow));
    QVERIFY2(panel.height() == rowsEnd(), describe());
    const int withoutHistory = panel.height();

    history.set(true);
    QVERIFY(host.menu()->row(MenuKeyboardModel::historyRow));
    QTRY_VERIFY2(panel.height() == rowsEnd() && panel.height() > withoutHistory, describe());
    // Cancel and Confirm? appear in the Clear History row, which keeps its height.
    const MenuRowWidget *clear = host.menu()->row(MenuKeyboardModel::clearRow);
    const int clearHeight = clear->sizeHint().height();
    host.menu()->model().clickClearRow();
    QVERIFY(clear->findChild<QAbstractButton *>()->isVisible());
    QCOMPARE(clear->sizeHint().height(), clearHeight);
    panel.close();

    history.set(false);
    host.openPasteMenu();
    QVERIFY2(panel.height() == withoutHistory, describe());
    panel.close();
}

QTEST_MAIN(TestPasteMenuHost)
#include "tst_PasteMenuHost.moc"
