// The largest text Kestrova keeps holds on the whole road: a command refuses more up front, a
// copy of more is not recorded, and what is taken reaches another device whole.
#include "app/ClipRecording.h"
#include "app/CommandLine.h"
#include "app/DataCommands.h"
#include "model/ObjectContext.h"
#include "model/PersistenceController.h"
#include "model/TextLimit.h"
#include "model/sync/SyncService.h"
#include "support/SyncProfile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

using namespace kestrova;
using namespace kestrova::sync;

namespace {

using Profile = test::SyncProfile;
using test::deliveryMs;

qsizetype clipCount(Profile &profile)
{
    return profile.controller.viewContext().fetchClips().valueOr({}).size();
}

QByteArray archiveWith(const QString &content)
{
    const QJsonObject snippet{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                              {QStringLiteral("title"), QJsonValue()},
                              {QStringLiteral("content"), content},
                              {QStringLiteral("isFolder"), false},
                              {QStringLiteral("expanded"), false},
                              {QStringLiteral("order"), 0},
                              {QStringLiteral("timestamp"), QJsonValue()},
                              {QStringLiteral("inFolder"), QJsonValue()}};
    const QJsonObject root{{QStringLiteral("format"), QStringLiteral("kestrova")},
                           {QStringLiteral("version"), 1},
                           {QStringLiteral("snippets"), QJsonArray{snippet}}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

} // namespace

class LargeTextsTest : public QObject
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

    void textsAreKeptWholeEverywhereOrRefusedUpFront_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("kept");
        // U+0001 grows sixfold in a sync line ("\u0001"); "é" is two bytes of UTF-8.
        const QString controls(maxTextBytes, QChar(1));
        const QString accented(maxTextBytes / 2, QChar(0xe9));
        QTest::newRow("snippet add at the limit, control characters") << "add" << controls << true;
        QTest::newRow("snippet add a byte over") << "add" << controls + QLatin1Char('x') << false;
        QTest::newRow("snippet add two-byte characters a byte over") << "add" << accented + QLatin1Char('x') << false;
        QTest::newRow("import at the limit, control characters") << "import" << controls << true;
        QTest::newRow("import a byte over") << "import" << controls + QLatin1Char('x') << false;
        QTest::newRow("a copy at the limit") << "copy" << accented << true;
        QTest::newRow("a copy a byte over") << "copy" << accented + QLatin1Char('x') << false;
    }

    void textsAreKeptWholeEverywhereOrRefusedUpFront()
    {
        QFETCH(QString, how);
        QFETCH(QString, text);
        QFETCH(bool, kept);
        Profile a(m_root + QStringLiteral("/a"));
        Profile b(m_root + QStringLiteral("/b"));
        const SyncTarget target{SyncTarget::Kind::Folder, m_root + QStringLiteral("/target"), {}, {}, {}, {}};
        a.service.setTarget(target);
        b.service.setTarget(target);

        if (how == QLatin1String("copy")) {
            ClipRecordingQueue recordings(a.controller);
            recordings.record(text, 100, QStringLiteral("this computer"));
            recordings.record(QStringLiteral("a small copy"), 100, QStringLiteral("this computer"));
            recordings.waitForDone();
            // The small copy after it shows that the history reached the other device.
            QTRY_COMPARE_WITH_TIMEOUT(clipCount(b), kept ? 2 : 1, deliveryMs);
            const QList<ClipPtr> clips = b.controller.viewContext().fetchClips().valueOr({});
            QCOMPARE(std::any_of(clips.cbegin(), clips.cend(), [&](const ClipPtr &clip) { return clip->content() == text; }),
                     kept);
            return;
        }
        Command command;
        command.kind = how == QLatin1String("add") ? CommandKind::SnippetAdd : CommandKind::Import;
        command.file = QStringLiteral("-");
        const QByteArray input = how == QLatin1String("add") ? text.toUtf8() : archiveWith(text);
        const CommandOutcome outcome = runDataCommand(command, input, a.controller.viewContext());
        if (!kept) {
            QCOMPARE(outcome.code, ExitCode::BadInput);
            QVERIFY2(outcome.error.contains(QLatin1String("larger than 2 MiB")), qPrintable(outcome.error));
            QCOMPARE(a.snippetContents(), QStringList());
            return;
        }
        QCOMPARE(outcome.code, ExitCode::Ok);
        QTRY_COMPARE_WITH_TIMEOUT(b.snippetContents().size(), 1, deliveryMs);
        QVERIFY(b.snippetContents().front() == text);
        // Nothing the receiving device writes back takes the text away from the first one.
        QTRY_VERIFY_WITH_TIMEOUT(!b.service.status().lastSync.isNull(), deliveryMs);
        // A cycle of a's that starts after the call: it reports "syncing", then its end. (The call
        // only queues the cycle: "not syncing" right after it says nothing.)
        QSignalSpy reports(&a.service, &SyncService::statusChanged);
        a.service.syncNow();
        QTRY_VERIFY_WITH_TIMEOUT(reports.size() >= 2 && !a.service.status().syncing, deliveryMs);
        QVERIFY(a.snippetContents().front() == text);
        QVERIFY(b.snippetContents().front() == text);
    }

private:
    QString m_root;
};

QTEST_GUILESS_MAIN(LargeTextsTest)
#include "tst_LargeTexts.moc"
