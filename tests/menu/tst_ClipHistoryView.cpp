#include "menu/ClipHistoryView.h"
#include "menu/ClipRowDelegate.h"
#include "model/ObjectContext.h"
#include "model/PersistenceController.h"
#include "platform/MemoryPasteboard.h"
#include "support/ClipSeed.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace kestrova;

namespace {

// The history list alone in a plain window, over a store of n clips "clip 1" (newest) … "clip n".
struct Fixture
{
    QTemporaryDir dir{test::testRoot() + QStringLiteral("/store-XXXXXX")};
    PersistenceController controller{dir.path()};
    MenuControls controls;
    MemoryPasteboard pasteboard;
    QWidget window;
    ClipHistoryView *view = nullptr;

    explicit Fixture(int n)
    {
        QStringList contents;
        for (int i = 1; i <= n; ++i)
            contents << QStringLiteral("clip %1").arg(i);
        if (const SaveError error = test::insertClips(controller.viewContext(), contents))
            qFatal("%s", qPrintable(error->message));
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new ClipHistoryView(controller.viewContext(), controls, pasteboard);
        layout->addWidget(view);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("window not exposed");
    }

    ClipHistoryModel &model() const { return view->historyModel(); }
    QRect row(int i) const { return view->visualRect(model().index(i)); }
    ClipRowLayout layout(int i) const
    {
        const ClipPtr clip = model().clipAt(i);
        return clipRowLayout(row(i), view->fontMetrics(), clip == model().isSelected(), model().confirmDelete(clip));
    }
    void click(const QPoint &pos) const { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pos); }
};

} // namespace

class ClipHistoryViewTest : public QObject
{
    Q_OBJECT
private slots:
    void sizeAndRows()
    {
        Fixture few(3);
        QCOMPARE(few.view->width(), 300);
        QVERIFY(few.view->sizeHint().height() < 400);
        QCOMPARE(few.model().rowCount(), 3);
        QVERIFY(few.row(0).isValid() && few.row(1).top() > few.row(0).top());

        Fixture many(200);
        QCOMPARE(many.view->sizeHint(), QSize(300, 400));
        QVERIFY(many.view->height() <= 400);
    }

    void pointerSelectsThenClickPastes()
    {
        Fixture f(3);
        QSignalSpy pastes(f.view, &ClipHistoryView::doPaste);
        QTest::mouseMove(f.view->viewport(), f.row(1).center());
        QTRY_COMPARE(f.model().rowOf(f.model().isSelected()), 1);
        QVERIFY(f.controls.isGiven());

        f.click(f.layout(1).text.center());
        QCOMPARE(pastes.count(), 1);
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(QStringLiteral("clip 2")));
        QCOMPARE(f.model().rowCount(), 2);
    }

    void deleteButtonsInsideTheRow()
    {
        Fixture f(3);
        QSignalSpy pastes(f.view, &ClipHistoryView::doPaste);
        QTest::mouseMove(f.view->viewport(), f.row(0).center());
        QTRY_VERIFY(f.model().isSelected());
        const ClipPtr first = f.model().clipAt(0);

        f.click(f.layout(0).deleteButton.center());
        QVERIFY(f.model().confirmDelete(first));
        f.click(f.layout(0).cancel.center());
        QVERIFY(!f.model().confirmDelete(first));
        QCOMPARE(f.model().rowCount(), 3);

        f.click(f.layout(0).deleteButton.center());
        f.click(f.layout(0).confirm.center());
        QCOMPARE(f.model().rowCount(), 2);
        QCOMPARE(f.model().clipAt(0)->content(), std::optional<QString>(QStringLiteral("clip 2")));
        QCOMPARE(pastes.count(), 0);
        QCOMPARE(f.pasteboard.changeCount(), 0);
    }

    // Keys move the selection out of sight: the list scrolls to keep it visible.
    void keyboardSelectionStaysVisible()
    {
        Fixture f(100);
        f.controls.set(MenuControls::give, true);
        f.controls.set(MenuControls::up, true); // wraps to the last clip
        QCOMPARE(f.model().rowOf(f.model().isSelected()), 99);
        QTRY_VERIFY(f.view->viewport()->rect().contains(f.row(99)));
    }

    void showFollowsTheScreen()
    {
        Fixture f(3);
        QVERIFY(f.model().show());
        f.window.hide();
        QVERIFY(!f.model().show());
        f.controls.set(MenuControls::give, true);
        f.model().setIsSelected(nullptr);
        f.window.show();
        QVERIFY(f.model().show());
        QCOMPARE(f.model().rowOf(f.model().isSelected()), 0);
    }
};

QTEST_MAIN(ClipHistoryViewTest)
#include "tst_ClipHistoryView.moc"
