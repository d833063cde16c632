#include "menu/MenuModel.h"
#include "menu/MenuRowWidget.h"
#include "menu/MenuView.h"
#include "model/ObjectContext.h"
#include "model/PersistenceController.h"
#include "platform/PastePending.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrova;

namespace {

using Kind = MenuRow::Kind;

// Host actions that write down what the menu asked for.
struct Host
{
    QStringList calls;
    bool canCheck = true;

    MenuActions actions(bool withWindow, bool withUpdater)
    {
        MenuActions a;
        auto record = [this](const char *what) { return [this, what] { calls << QLatin1String(what); }; };
        a.openAddSnippetWindow = record("add window");
        a.activateApplication = record("activate");
        a.openEditor = record("editor");
        if (withUpdater) {
            a.canCheckForUpdates = [this] { return canCheck; };
            a.checkForUpdates = record("check");
        }
        a.quit = record("quit");
        a.dismiss = record("dismiss");
        if (withWindow)
            a.closeWindow = record("close window");
        a.clearHistory = record("clear history");
        return a;
    }
};

MenuRecordCounts counts(qsizetype clips, qsizetype snippets)
{
    return {[clips] { return std::optional(clips); }, [snippets] { return std::optional(snippets); }};
}

QStringList describe(const QList<MenuRow> &rows)
{
    QStringList keys;
    for (const MenuRow &row : rows)
        keys << (row.kind == Kind::Divider ? QStringLiteral("--") : row.key);
    return keys;
}

} // namespace

class MenuModelTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { setPastePending(false); }

    void rowsOfEachHost_data()
    {
        QTest::addColumn<bool>("contextMenu");
        QTest::addColumn<bool>("history");
        QTest::addColumn<bool>("updater");
        QTest::addColumn<QString>("rows");
        QTest::newRow("panel") << true << true << false << "history clear -- snippets Quick Add...";
        QTest::newRow("panel, history off") << true << false << true << "snippets Quick Add...";
        QTest::newRow("tray with updater")
            << false << true << true
            << "history clear -- snippets Quick Add... Snippet Editor... -- Settings... Check for Updates... -- Quit";
        QTest::newRow("tray without updater")
            << false << true << false << "history clear -- snippets Quick Add... Snippet Editor... -- Settings... -- Quit";
    }

    void rowsOfEachHost()
    {
        QFETCH(bool, contextMenu);
        QFETCH(bool, history);
        QFETCH(bool, updater);
        QFETCH(QString, rows);
        Host host;
        MenuControls controls;
        MenuModel model(controls, contextMenu, counts(0, 0), host.actions(contextMenu, updater));
        model.setClipHistory(history);
        QCOMPARE(describe(model.rows()).join(QLatin1Char(' ')), rows);
    }

    // The hand-off: the keyboard goes back to the root, the flag is set, and the menu closes
    // (the panel closes its window; the tray asks its host).
    void pasteHandOff_data()
    {
        QTest::addColumn<bool>("inPanel");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("panel") << true << QStringList{QStringLiteral("close window")};
        QTest::newRow("tray") << false << QStringList{QStringLiteral("dismiss")};
    }

    void pasteHandOff()
    {
        QFETCH(bool, inPanel);
        QFETCH(QStringList, calls);
        Host host;
        MenuControls controls;
        MenuModel model(controls, inPanel, counts(1, 1), host.actions(inPanel, false));
        controls.set(MenuControls::give, true);
        QSignalSpy doPaste(&model, &MenuModel::doPasteChanged);

        model.setDoPaste(true);

        QCOMPARE(controls.isGiven(), false);
        QCOMPARE(model.doPaste(), false);
        QCOMPARE(doPaste.count(), 2); // true, then false at once
        QVERIFY(isPastePending());
        QCOMPARE(host.calls, calls);
    }

    // Return on a command row runs it once, with isSelected reset first, then asks for dismissal.
    void commandsFromTheKeyboard_data()
    {
        QTest::addColumn<bool>("contextMenu");
        QTest::addColumn<int>("upPresses");
        QTest::addColumn<bool>("canCheck");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("showSettings");
        QTest::addColumn<bool>("showAdd");
        const QString dismiss = QStringLiteral("dismiss");
        // Up from no cursor lands on the last row, then climbs.
        QTest::newRow("Quit") << false << 1 << true << QStringList{QStringLiteral("quit"), dismiss} << false << false;
        QTest::newRow("Check for Updates") << false << 2 << true << QStringList{QStringLiteral("check"), dismiss}
                                           << false << false;
        QTest::newRow("Check for Updates, busy") << false << 2 << false << QStringList{dismiss} << false << false;
        QTest::newRow("Settings pushes its page") << false << 3 << true << QStringList{dismiss} << true << false;
        QTest::newRow("Snippet Editor") << false << 4 << true
                                        << QStringList{QStringLiteral("activate"), QStringLiteral("editor"), dismiss}
                                        << false << false;
        QTest::newRow("Quick Add in the tray") << false << 5 << true << QStringList{dismiss} << false << true;
        QTest::newRow("Quick Add in the panel")
            << true << 1 << true << QStringList{QStringLiteral("add window"), dismiss} << false << false;
    }

    void commandsFromTheKeyboard()
    {
        QFETCH(bool, contextMenu);
        QFETCH(int, upPresses);
        QFETCH(bool, canCheck);
        QFETCH(QStringList, calls);
        QFETCH(bool, showSettings);
        QFETCH(bool, showAdd);
        Host host;
        host.canCheck = canCheck;
        MenuControls controls;
        MenuModel model(controls, contextMenu, counts(0, 0), host.actions(contextMenu, true));
        for (const MenuRow &row : model.rows()) {
            if (row.kind != Kind::Divider)
                model.keyboard().rowShown(row.key);
        }
        for (int i = 0; i < upPresses; ++i)
            model.keyboard().keyUp();

        model.keyboard().keySelect();

        QCOMPARE(host.calls, calls);
        QCOMPARE(model.keyboard().isSelected(), std::nullopt);
        QCOMPARE(model.showSettings(), showSettings);
        QCOMPARE(model.showAdd(), showAdd);
    }

    void clearHistoryAsksFirst()
    {
        Host host;
        MenuControls controls;
        MenuModel model(controls, true, counts(3, 0), host.actions(true, false));

        model.clickClearRow();
        QVERIFY(model.keyboard().clearAlert());
        model.cancelClear();
        QVERIFY(!model.keyboard().clearAlert());
        QVERIFY(host.calls.isEmpty());

        model.clickClearRow();
        model.confirmClear();
        QVERIFY(!model.keyboard().clearAlert());
        QCOMPARE(host.calls, QStringList{QStringLiteral("clear history")});
    }

    // Confirming empties the history in the store, and the pointer handlers' counts follow.
    void clearingTheStoredHistory()
    {
        QTemporaryDir dir;
        PersistenceController store(dir.path());
        ObjectContext &context = store.viewContext();
        for (int position = 1; position <= 3; ++position) {
            const ClipPtr clip = context.insertClip();
            clip->setContent(QStringLiteral("clip %1").arg(position));
            clip->setPosition(position);
        }
        context.insertSnippet();
        QVERIFY(!context.save());
        const MenuRecordCounts counts = recordCounts(context);
        QCOMPARE(counts.clips(), 3);
        QCOMPARE(counts.snippets(), 1);

        clearHistory(context);

        QCOMPARE(counts.clips(), 0);
        QCOMPARE(counts.snippets(), 1);
        PersistenceController reopened(dir.path());
        QCOMPARE(reopened.viewContext().count(Entity::Clip).value(), 0);
    }

    // The view hosts a fresh list beside the row the pointer or the keys opened, keeps the
    // rows where they were when the list opens on their left, and hands the keys to the model.
    void viewHostsThePopoverBesideItsRow()
    {
        Host host;
        MenuControls controls;
        int built = 0;
        MenuEnvironment environment;
        environment.actions = host.actions(true, false);
        environment.counts = counts(2, 0);
        environment.historyList = [&](MenuControls &, MenuEnvironment::RequestPaste, QWidget *parent) {
            ++built;
            auto *list = new QLabel(QStringLiteral("clips"), parent);
            list->setFixedSize(300, 200);
            return list;
        };
        MenuView view(controls, true, nullptr, environment);
        view.show();
        const int rowsWidth = view.sizeHint().width();
        QCOMPARE(rowsWidth, MenuView::rootWidth);

        view.model().keyboard().hoverHistory(true);
        QVERIFY(view.popoverContent());
        QCOMPARE(built, 1);
        QCOMPARE(view.sizeHint().width(), MenuView::rootWidth + 300);
        // Centred on its row, it reaches above the rows: they keep their place for the host.
        const QRect history = view.row(MenuKeyboardModel::historyRow)->geometry();
        const QPoint rows = view.anchorOffset();
        const int top = history.y() + (history.height() - 200) / 2;
        QCOMPARE(rows, QPoint(0, std::max(0, -top)));
        QCOMPARE(view.popoverContent()->geometry().translated(-rows), QRect(MenuView::rootWidth, top, 300, 200));

        // No room on the right: the list opens on the left, and the rows move right by its width.
        view.setRoom(QRect(-400, 0, 700, 800));
        QCOMPARE(view.anchorOffset(), QPoint(300, 0));
        QCOMPARE(view.popoverContent()->geometry(), QRect(0, 0, 300, 200));

        // Down from History moves to Clear History: the list goes and the keyboard stays home.
        QTest::keyClick(&view, Qt::Key_Down);
        QVERIFY(!view.popoverContent());
        QCOMPARE(view.model().keyboard().currentActive(), MenuKeyboardModel::clearRow);
        QCOMPARE(view.sizeHint().width(), MenuView::rootWidth);

        // Back up onto History: a new list, built afresh.
        QTest::keyClick(&view, Qt::Key_Up);
        QCOMPARE(built, 2);
    }
};

QTEST_MAIN(MenuModelTest)
#include "tst_MenuModel.moc"
