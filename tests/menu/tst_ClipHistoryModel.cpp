#include "menu/ClipHistoryModel.h"
#include "menu/ClipRowDelegate.h"
#include "model/ObjectContext.h"
#include "model/PersistenceController.h"
#include "platform/MemoryPasteboard.h"
#include "support/ClipSeed.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace kestrova;

namespace {

// A fresh store with the given clips, newest first, and a shown history list over it.
struct Fixture
{
    QTemporaryDir dir{test::testRoot() + QStringLiteral("/store-XXXXXX")};
    PersistenceController controller{dir.path()};
    MenuControls controls;
    MemoryPasteboard pasteboard;
    std::unique_ptr<ClipHistoryModel> model;

    explicit Fixture(const QStringList &contents)
    {
        if (const SaveError error = test::insertClips(controller.viewContext(), contents))
            qFatal("%s", qPrintable(error->message));
        model = std::make_unique<ClipHistoryModel>(controller.viewContext(), controls, pasteboard);
        model->setShow(true);
    }

    int selectedRow() const { return model->rowOf(model->isSelected()); }
    QStringList contents() const
    {
        QStringList list;
        for (const ClipPtr &clip : model->items())
            list << clip->content().value_or(QStringLiteral("<none>"));
        return list;
    }
    // What a fresh context reads from the file.
    QStringList stored()
    {
        QStringList list;
        const auto context = controller.newBackgroundContext();
        for (const ClipPtr &clip : context->fetchClips().value())
            list << clip->content().value_or(QStringLiteral("<none>"));
        return list;
    }
    void raise(const QString &flag) { controls.set(flag, true); }
};

const QStringList abc{"a", "b", "c"};

} // namespace

class ClipHistoryModelTest : public QObject
{
    Q_OBJECT
private slots:
    void newestFirst()
    {
        Fixture f({"newest", "older", "oldest"});
        QCOMPARE(f.contents(), (QStringList{"newest", "older", "oldest"}));
        QCOMPARE(f.model->rowCount(), 3);
        QCOMPARE(f.model->index(0).data().toString(), QStringLiteral("newest"));
    }

    // Flags the menu root raises, one after the other, and the row selected afterwards.
    void keys_data()
    {
        QTest::addColumn<int>("clips");
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<int>("selected");
        QTest::newRow("give selects the first") << 3 << QStringList{"give"} << 0;
        QTest::newRow("give then down") << 3 << QStringList{"give", "down"} << 1;
        QTest::newRow("up from the first wraps") << 3 << QStringList{"give", "up"} << 2;
        QTest::newRow("down from the last wraps") << 3 << QStringList{"give", "down", "down", "down"} << 0;
        QTest::newRow("up and down back") << 3 << QStringList{"give", "down", "down", "up"} << 1;
        QTest::newRow("ignored without give") << 3 << QStringList{"up", "down", "down"} << -1;
        QTest::newRow("empty list") << 0 << QStringList{"give", "up", "down"} << -1;
        QTest::newRow("one clip") << 1 << QStringList{"give", "down", "up"} << 0;
    }
    void keys()
    {
        QFETCH(int, clips);
        QFETCH(QStringList, flags);
        QFETCH(int, selected);
        Fixture f(abc.mid(0, clips));
        for (const QString &flag : flags)
            f.raise(flag);
        QCOMPARE(f.selectedRow(), selected);
        const bool given = f.controls.isGiven();
        for (const QString &flag : {MenuControls::up, MenuControls::down})
            QCOMPARE(f.controls.value(flag), !given && flags.contains(flag));
    }

    void movesWithoutSelection()
    {
        Fixture f(abc);
        f.model->moveUp();
        QCOMPARE(f.selectedRow(), 2);
        f.model->setIsSelected(nullptr);
        f.model->moveDown();
        QCOMPARE(f.selectedRow(), 0);
    }

    void selectWithoutGiveDoesNothing()
    {
        Fixture f(abc);
        QSignalSpy pastes(f.model.get(), &ClipHistoryModel::doPaste);
        f.raise(MenuControls::select);
        QCOMPARE(pastes.count(), 0);
        QCOMPARE(f.pasteboard.changeCount(), 0);
        QCOMPARE(f.model->items().size(), 3);
        QVERIFY(f.controls.value(MenuControls::select));
    }

    void pointerSelectsAndTakesTheKeyboard()
    {
        Fixture f(abc);
        QSignalSpy rows(f.model.get(), &QAbstractItemModel::dataChanged);
        f.model->pointerEntered(2);
        QCOMPARE(f.selectedRow(), 2);
        QVERIFY(f.controls.isGiven());
        QVERIFY(f.model->index(2).data(ClipSelectedRole).toBool());
        QVERIFY(!rows.isEmpty());
        f.raise(MenuControls::down);
        QCOMPARE(f.selectedRow(), 0);
    }

    void selectPastesAndDeletes()
    {
        Fixture f({"a", "  two\nwords  ", "c"});
        QSignalSpy pastes(f.model.get(), &ClipHistoryModel::doPaste);
        f.raise(MenuControls::give);
        f.raise(MenuControls::down);
        f.raise(MenuControls::select);
        QVERIFY(!f.controls.value(MenuControls::select));
        QCOMPARE(pastes.count(), 1);
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(QStringLiteral("  two\nwords  ")));
        QCOMPARE(f.contents(), (QStringList{"a", "c"}));
        QCOMPARE(f.model->rowCount(), 2);
        QCOMPARE(f.stored(), (QStringList{"a", "c"}));

        // The pasted clip is gone: a second "select" pastes nothing more.
        f.raise(MenuControls::select);
        QCOMPARE(pastes.count(), 1);
    }

    // The menu closes the list in its answer to doPaste: the clip is deleted all the same.
    void hostClosesTheListOnPaste()
    {
        Fixture f(abc);
        QObject::connect(f.model.get(), &ClipHistoryModel::doPaste, [&f] { f.model.reset(); });
        f.raise(MenuControls::give);
        f.raise(MenuControls::select);
        QVERIFY(!f.model);
        QCOMPARE(f.stored(), (QStringList{"b", "c"}));
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(QStringLiteral("a")));
    }

    void clipWithoutContent()
    {
        Fixture f({"<none>"});
        QCOMPARE(f.model->index(0).data().toString(), QString());
        QCOMPARE(f.model->index(0).data(Qt::ToolTipRole).toString(), QString());
        f.model->paste(f.model->clipAt(0));
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(QString()));
        QVERIFY(f.model->items().isEmpty());
    }

    void rowTextAndTooltip()
    {
        Fixture f({"  hello\n\nworld   again  "});
        QCOMPARE(f.model->index(0).data().toString(), QStringLiteral("helloworld again"));
        QCOMPARE(f.model->index(0).data(Qt::ToolTipRole).toString(), QStringLiteral("  hello\n\nworld   again  "));
    }

    void deleteWithConfirmation()
    {
        Fixture f(abc);
        const ClipPtr b = f.model->clipAt(1);
        f.model->pointerEntered(1);
        f.model->askToDelete(b);
        QVERIFY(f.model->confirmDelete(b));
        QVERIFY(f.model->index(1).data(ClipConfirmDeleteRole).toBool());

        f.model->pointerEntered(0); // the row keeps asking while another row is selected
        QVERIFY(f.model->confirmDelete(b));
        f.model->cancelDelete(b);
        QVERIFY(!f.model->confirmDelete(b));
        QCOMPARE(f.contents(), abc);

        f.model->askToDelete(b);
        f.model->confirmDeletion(b);
        QVERIFY(!f.model->confirmDelete(b));
        QCOMPARE(f.contents(), (QStringList{"a", "c"}));
        QCOMPARE(f.stored(), (QStringList{"a", "c"}));
        QCOMPARE(f.pasteboard.changeCount(), 0);
    }

    // A recording saved elsewhere arrives as an inserted row; the selection stays on its clip,
    // and a selected clip that left the list counts as no selection.
    void followsTheStore()
    {
        Fixture f(abc);
        f.model->pointerEntered(1);
        const ClipPtr b = f.model->isSelected();
        QSignalSpy inserted(f.model.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy resets(f.model.get(), &QAbstractItemModel::modelReset);
        f.controller.performBackgroundTask([](ObjectContext &context) {
            for (const ClipPtr &clip : context.fetchClips().value())
                clip->setPosition(clip->position() + 1);
            const ClipPtr clip = context.insertClip();
            clip->setId(QUuid::createUuid());
            clip->setContent(QStringLiteral("new"));
            clip->setPosition(1);
            (void)context.save();
        });
        QTRY_COMPARE(f.contents(), (QStringList{"new", "a", "b", "c"}));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(f.model->isSelected(), b);
        QCOMPARE(f.selectedRow(), 2);

        f.controller.viewContext().remove(b);
        QTRY_COMPARE(f.contents(), (QStringList{"new", "a", "c"}));
        QCOMPARE(f.selectedRow(), -1);
        f.model->moveDown();
        QCOMPARE(f.selectedRow(), 0);
    }

    void comingOnScreenWithTheKeyboard()
    {
        Fixture f(abc);
        f.model->setShow(false);
        f.raise(MenuControls::give);
        QCOMPARE(f.selectedRow(), 0);
        f.model->setIsSelected(nullptr);
        f.model->setShow(true);
        QCOMPARE(f.selectedRow(), 0);
    }
};

QTEST_GUILESS_MAIN(ClipHistoryModelTest)
#include "tst_ClipHistoryModel.moc"
