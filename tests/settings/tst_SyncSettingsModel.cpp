#include "platform/PreferenceKeys.h"
#include "settings/SyncSettingsModel.h"
#include "settings/SyncSettingsView.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTest>

using namespace kestrova;
using Kind = sync::SyncTarget::Kind;

class SyncSettingsModelTest : public QObject
{
    Q_OBJECT

private slots:
    void withoutATargetEverythingStaysLocal()
    {
        Preferences preferences(test::testRoot() + QStringLiteral("/off.conf"));
        SyncSettingsModel model(preferences, nullptr);
        QCOMPARE(model.kind(), Kind::None);
        QCOMPARE(model.statusText(), QStringLiteral("Not syncing: everything stays on this computer."));
    }

    void badTargetsChangeNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("says");
        QTest::newRow("relative folder") << int(Kind::Folder) << "sync/here" << "absolute path";
        QTest::newRow("missing folder") << int(Kind::Folder) << "/no/such/folder/anywhere" << "There is no folder";
        QTest::newRow("plain http elsewhere") << int(Kind::WebDav) << "http://example.com/dav" << "https://";
        QTest::newRow("not a url") << int(Kind::WebDav) << "dav" << "not a valid URL";
        QTest::newRow("ftp") << int(Kind::WebDav) << "ftp://example.com/" << "https://";
        QTest::newRow("user in the url") << int(Kind::WebDav) << "https://me:secret@example.com/" << "user name";
    }

    void badTargetsChangeNothing()
    {
        QFETCH(int, kind);
        QFETCH(QString, where);
        QFETCH(QString, says);
        Preferences preferences(test::testRoot() + QStringLiteral("/bad.conf"));
        SyncSettingsModel model(preferences, nullptr);
        const QString problem = model.apply(Kind(kind), where, {}, {});
        QVERIFY2(problem.contains(says), qPrintable(problem));
        QCOMPARE(model.kind(), Kind::None);
        QVERIFY(!preferences.contains(prefs::syncFolder) && !preferences.contains(prefs::syncUrl));
    }

    void goodTargetsAreStored()
    {
        Preferences preferences(test::testRoot() + QStringLiteral("/good.conf"));
        SyncSettingsModel model(preferences, nullptr);
        QVERIFY(model.apply(Kind::Folder, test::testRoot() + QStringLiteral("/"), {}, {}).isEmpty());
        QCOMPARE(model.kind(), Kind::Folder);
        QCOMPARE(model.folder(), QDir::cleanPath(test::testRoot()));
        // Loopback may use plain http; without a user no password is asked for.
        QVERIFY(model.apply(Kind::WebDav, QStringLiteral("http://127.0.0.1:8080/dav"), {}, {}).isEmpty());
        QCOMPARE(model.kind(), Kind::WebDav);
        QCOMPARE(model.url(), QStringLiteral("http://127.0.0.1:8080/dav"));
        QCOMPARE(preferences.value(prefs::syncTarget).toString(), QStringLiteral("webdav"));
        QVERIFY(model.apply(Kind::None, {}, {}, {}).isEmpty());
        QCOMPARE(model.kind(), Kind::None);
        QCOMPARE(model.url(), QStringLiteral("http://127.0.0.1:8080/dav")); // kept for next time
    }

    void viewShowsTheStoredKind()
    {
        Preferences preferences(test::testRoot() + QStringLiteral("/view.conf"));
        applySyncTarget(preferences, Kind::Folder, test::testRoot(), {}, std::nullopt);
        SyncSettingsView view(preferences, nullptr);
        QCOMPARE(view.findChild<QComboBox *>()->currentData().toInt(), int(Kind::Folder));
    }
};

QTEST_MAIN(SyncSettingsModelTest)
#include "tst_SyncSettingsModel.moc"
