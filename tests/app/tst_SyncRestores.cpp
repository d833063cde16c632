// An import is the user's act now: what it brings back wins over the deletions that came
// before it, on every device.
#include "app/CommandLine.h"
#include "app/DataCommands.h"
#include "support/SyncProfile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace kestrova;
using namespace kestrova::sync;
using test::deliveryMs;
using test::SyncProfile;

namespace {

CommandOutcome run(CommandKind kind, SyncProfile &profile, const QByteArray &input = {})
{
    Command command;
    command.kind = kind;
    command.file = QStringLiteral("-");
    return runDataCommand(command, input, profile.controller.viewContext());
}

void removeAll(SyncProfile &profile)
{
    ObjectContext &context = profile.controller.viewContext();
    for (const SnippetPtr &snippet : context.fetchSnippets().valueOr({}))
        context.remove(snippet);
    QVERIFY(!context.save());
}

} // namespace

class SyncRestoresTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_root = test::testRoot() + QStringLiteral("/") + QString::fromLatin1(QTest::currentTestFunction()) + QStringLiteral("-")
                 + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        QDir(m_root).removeRecursively();
        QVERIFY(QDir().mkpath(m_root + QStringLiteral("/target")));
    }

    void importWinsOverEarlierDeletions_data()
    {
        QTest::addColumn<bool>("thirdDeviceJoinsLater");
        QTest::newRow("the two devices") << false;
        QTest::newRow("and a device that saw neither") << true;
    }

    // Export here, delete everything on the other device, import here: every device ends with
    // the records, and they stay.
    void importWinsOverEarlierDeletions()
    {
        QFETCH(bool, thirdDeviceJoinsLater);
        const QStringList library{QStringLiteral("one"), QStringLiteral("two")};
        SyncProfile here(m_root + QStringLiteral("/here"));
        SyncProfile other(m_root + QStringLiteral("/other"));
        here.addSnippet(library[0], 0);
        here.addSnippet(library[1], 1);
        const SyncTarget target{SyncTarget::Kind::Folder, m_root + QStringLiteral("/target"), {}, {}, {}, {}};
        here.service.setTarget(target);
        other.service.setTarget(target);
        QTRY_COMPARE_WITH_TIMEOUT(other.snippetContents(), library, deliveryMs);
        const CommandOutcome exported = run(CommandKind::Export, here);
        QCOMPARE(exported.code, ExitCode::Ok);

        removeAll(other);
        QTRY_COMPARE_WITH_TIMEOUT(here.snippetContents(), QStringList(), deliveryMs);
        QCOMPARE(run(CommandKind::Import, here, exported.output).code, ExitCode::Ok);
        QCOMPARE(here.snippetContents(), library);
        QTRY_COMPARE_WITH_TIMEOUT(other.snippetContents(), library, deliveryMs);
        if (thirdDeviceJoinsLater) {
            SyncProfile third(m_root + QStringLiteral("/third"));
            third.service.setTarget(target);
            QTRY_COMPARE_WITH_TIMEOUT(third.snippetContents(), library, deliveryMs);
        }
        // Another round on both: the old deletions take nothing back.
        // Each waits for a cycle that starts after its call: "syncing", then the end.
        for (SyncProfile *profile : {&here, &other}) {
            QSignalSpy reports(&profile->service, &SyncService::statusChanged);
            profile->service.syncNow();
            QTRY_VERIFY_WITH_TIMEOUT(reports.size() >= 2 && !profile->service.status().syncing, deliveryMs);
        }
        QCOMPARE(here.snippetContents(), library);
        QCOMPARE(other.snippetContents(), library);
    }

private:
    QString m_root;
};

QTEST_GUILESS_MAIN(SyncRestoresTest)
#include "tst_SyncRestores.moc"
