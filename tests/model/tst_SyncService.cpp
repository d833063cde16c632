#include "model/ObjectContext.h"
#include "model/PersistenceController.h"
#include "model/sync/FolderTransport.h"
#include "model/sync/SqliteSyncStateStore.h"
#include "model/sync/StoreLocalReplica.h"
#include "model/sync/SyncService.h"
#include "support/SyncProfile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

using namespace kestrova;
using namespace kestrova::sync;

using Profile = test::SyncProfile;
using test::deliveryMs;

namespace {

// Whether any segment under the target holds the text (the export reached the folder).
bool exported(const QString &target, const QString &text)
{
    QDirIterator it(target, {QStringLiteral("seg-*.jsonl")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
            return true;
    }
    return false;
}

} // namespace

class SyncServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_root = test::testRoot() + QStringLiteral("/") + QString::fromLatin1(QTest::currentTestFunction());
        QDir(m_root).removeRecursively();
        QVERIFY(QDir().mkpath(m_root + QStringLiteral("/target")));
    }

    void twoProfilesSyncThroughAFolder()
    {
        Profile a(m_root + QStringLiteral("/a"));
        Profile b(m_root + QStringLiteral("/b"));
        const SyncTarget target{SyncTarget::Kind::Folder, m_root + QStringLiteral("/target"), {}, {}, {}, {}};
        a.addSnippet(QStringLiteral("made before sync was set up"), 0);
        a.service.setTarget(target);
        b.service.setTarget(target);
        QTRY_COMPARE_WITH_TIMEOUT(b.snippetContents(), QStringList{QStringLiteral("made before sync was set up")}, deliveryMs);

        b.addSnippet(QStringLiteral("from b"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(a.snippetContents().size(), 2, deliveryMs);
        QCOMPARE(a.snippetContents(), b.snippetContents());

        ClipPtr clip = a.controller.viewContext().insertClip();
        clip->setId(QUuid::createUuid());
        clip->setContent(QStringLiteral("copied on a"));
        clip->setPosition(1);
        QVERIFY(!a.controller.viewContext().save());
        QTRY_COMPARE_WITH_TIMEOUT(b.clipContents(), QStringList{QStringLiteral("copied on a")}, deliveryMs);
        QTRY_VERIFY(!a.service.status().lastSync.isNull());
        QVERIFY(a.service.status().error.isEmpty());
        QVERIFY(statusText(a.service.status()).startsWith(QLatin1String("Last synced")));
    }

    void missingFolderIsReportedAndNothingIsLost()
    {
        Profile a(m_root + QStringLiteral("/a"));
        a.addSnippet(QStringLiteral("keep me"), 0);
        a.service.setTarget({SyncTarget::Kind::Folder, m_root + QStringLiteral("/not-there"), {}, {}, {}, {}});
        QTRY_VERIFY(!a.service.status().error.isEmpty());
        QVERIFY(statusText(a.service.status()).contains(QLatin1String("not there")));
        QCOMPARE(a.snippetContents(), QStringList{QStringLiteral("keep me")});
        a.service.setTarget(SyncTarget{});
        QTRY_VERIFY(!a.service.status().enabled);
        QCOMPARE(statusText(a.service.status()), QStringLiteral("Not syncing: everything stays on this computer."));
    }

    // The status line says what is wrong in plain words: a password the keyring withheld is not
    // blamed on the server, and what a good cycle could not take in shows beside "Last synced".
    void statusTellsWhatIsWrong()
    {
        Profile a(m_root + QStringLiteral("/a"));
        const QString withheld = QStringLiteral("The WebDAV password could not be read from the keyring (locked).");
        a.service.setTarget({SyncTarget::Kind::WebDav, {}, QUrl(QStringLiteral("https://dav.example.org/k")),
                             QStringLiteral("me"), {}, withheld});
        QTRY_COMPARE(a.service.status().error, withheld);
        QCOMPARE(statusText(a.service.status()), QStringLiteral("Last error: ") + withheld);

        SyncStatus status;
        status.enabled = true;
        status.lastSync = QDateTime::currentDateTime();
        status.warnings = {QStringLiteral("A file that another device wrote arrived damaged.")};
        QVERIFY(statusText(status).startsWith(QLatin1String("Last synced")));
        QVERIFY(statusText(status).endsWith(QLatin1String("Not everything arrived: A file that another device wrote arrived damaged.")));
    }

    // With sync off, saves don't grow the store's change history for ever.
    void historyStaysSmallWhileSyncIsOff()
    {
        Profile a(m_root + QStringLiteral("/a"));
        a.service.setTarget(SyncTarget{});
        for (int i = 0; i < 5; ++i)
            a.addSnippet(QStringLiteral("typed %1").arg(i), i);
        StoreLocalReplica local(a.controller, Entity::Snippet);
        sqlite::Connection &connection = *local.connection().value();
        QTRY_COMPARE(connection.integer("SELECT count(*) FROM history").value(), qint64(1));
    }

    // After a streak of failures has grown the pause between retries, one good cycle ends it:
    // the next save goes out after the usual short delay, not at the end of the old pause.
    void successEndsTheBackOff()
    {
        const QString target = m_root + QStringLiteral("/later");
        Profile a(m_root + QStringLiteral("/a"));
        QSignalSpy reports(&a.service, &SyncService::statusChanged);
        a.service.setTarget({SyncTarget::Kind::Folder, target, {}, {}, {}, {}});
        QTRY_VERIFY(!a.service.status().error.isEmpty());
        for (int failures = 0; failures < 6; ++failures) {
            const qsizetype before = reports.size();
            a.service.syncNow(); // each failed cycle reports "syncing", then the error
            QTRY_VERIFY(reports.size() >= before + 2 && !a.service.status().syncing);
        }
        QVERIFY(QDir().mkpath(target));
        a.service.syncNow();
        QTRY_VERIFY(a.service.status().lastSync.isValid() && a.service.status().error.isEmpty());
        a.addSnippet(QStringLiteral("saved after the target came back"), 0);
        QTRY_VERIFY_WITH_TIMEOUT(exported(target, QStringLiteral("saved after the target came back")), deliveryMs);
    }

    // The mirror's state lives in the store file and survives a restart; the losing content of a
    // conflict lands in the revisions table.
    void stateAndRevisionsPersistInTheStoreFile()
    {
        const QString target = m_root + QStringLiteral("/target");
        QString device;
        {
            Profile a(m_root + QStringLiteral("/a"));
            a.addSnippet(QStringLiteral("one"), 0);
            a.service.setTarget({SyncTarget::Kind::Folder, target, {}, {}, {}, {}});
            QTRY_VERIFY(!a.service.status().lastSync.isNull());
            device = QDir(target + QStringLiteral("/iCloud.Kestrova/devices")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
            QVERIFY(!device.isEmpty());
        }
        Profile again(m_root + QStringLiteral("/a"));
        again.service.setTarget({SyncTarget::Kind::Folder, target, {}, {}, {}, {}});
        QTRY_VERIFY(!again.service.status().lastSync.isNull());
        QCOMPARE(QDir(target + QStringLiteral("/iCloud.Kestrova/devices")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{device});

        StoreLocalReplica local(again.controller, Entity::Snippet);
        SqliteSyncStateStore state(*local.connection().value());
        const auto loaded = state.load();
        QVERIFY(loaded.ok() && loaded.value());
        QCOMPARE(loaded.value()->identity.device, device);
        QCOMPARE(loaded.value()->shadow.size(), 1);
        SyncState edited = *loaded.value();
        QVERIFY(!state.save(edited, {}, {{QStringLiteral("x"), QStringLiteral("lost text"), {{5, 0}, device}}}));
        QCOMPARE(state.revisions().value().front().value, QStringLiteral("lost text"));
    }

private:
    QString m_root;
};

QTEST_GUILESS_MAIN(SyncServiceTest)
#include "tst_SyncService.moc"
