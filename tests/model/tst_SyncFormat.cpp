#include "model/HybridLogicalClock.h"
#include "model/sync/ClockSkew.h"
#include "model/sync/Hlc.h"
#include "model/sync/RegisterJson.h"
#include "model/sync/Snapshot.h"
#include "model/sync/SyncLayout.h"
#include "model/sync/SyncLine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace kestrova;
using namespace kestrova::sync;

namespace {

const QString deviceA = QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000A");
const QString deviceB = QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000B");

SyncLine sampleLine(std::int64_t seq, const QString &device = deviceA)
{
    return {device, seq, {1'734'000'000'000 + seq, 3},
            {{QStringLiteral("id-1"), QStringLiteral("title"), QStringLiteral("Grüße \"quoted\"\n")},
             {QStringLiteral("id-1"), QStringLiteral("timestamp"), QJsonValue()},
             {QStringLiteral("id-2"), deletedField, true}}};
}

QByteArray threeLines()
{
    return encodeLine(sampleLine(1)) + encodeLine(sampleLine(2)) + encodeLine(sampleLine(3));
}

} // namespace

class SyncFormatTest : public QObject
{
    Q_OBJECT

private slots:
    void clockIsStrictlyIncreasingWhenTheWallClockStandsOrGoesBack()
    {
        qint64 wall = 1000;
        kestrova::HybridLogicalClock clock([&] { return wall; });
        const Hlc a = Hlc::fromPacked(clock.tick());
        const Hlc b = Hlc::fromPacked(clock.tick());
        wall = 500; // the wall clock was set back
        const Hlc c = Hlc::fromPacked(clock.tick());
        QVERIFY(a < b && b < c);
        wall = 2000;
        QCOMPARE(Hlc::fromPacked(clock.tick()), (Hlc{2000, 0}));
    }

    // A clock that ran days fast and was set right stamps by the right time again at once,
    // instead of following its own fast readings until the wall clock catches up with them.
    void clockSetBackFurtherThanTheLeadStartsAgainFromTheWallClock()
    {
        const qint64 lead = kestrova::HybridLogicalClock::maximumLead;
        const qint64 days = 2 * 86'400'000;
        qint64 wall = 1000 + days;
        kestrova::HybridLogicalClock clock([&] { return wall; });
        clock.observe(Hlc{900, 3}.packed()); // another device's write, seen while it ran fast
        clock.tick();
        wall = 1000;
        QCOMPARE(Hlc::fromPacked(clock.tick()), (Hlc{1000, 0}));
        QVERIFY(Hlc::fromPacked(clock.tick()) > (Hlc{1000, 0}));
        wall = 1000 + days;
        clock.tick();
        clock.observe(Hlc{1500, 0}.packed());
        wall = 1000;
        QCOMPARE(Hlc::fromPacked(clock.tick()), (Hlc{1500, 1})); // still after what it saw
        // Within the lead (a remote a few minutes fast pulled it ahead) it stays increasing.
        clock.observe(Hlc{1000 + lead, 0}.packed());
        QCOMPARE(Hlc::fromPacked(clock.tick()), (Hlc{1000 + lead, 1}));
    }

    void clockFollowsARemoteButNeverFurtherThanTheLead_data()
    {
        QTest::addColumn<qint64>("remoteWall");
        QTest::addColumn<qint64>("expectedWall");
        const qint64 lead = kestrova::HybridLogicalClock::maximumLead;
        QTest::newRow("behind") << qint64(10) << qint64(1000);
        QTest::newRow("five minutes ahead") << qint64(1000 + 300'000) << qint64(1000 + 300'000);
        QTest::newRow("exactly the lead ahead") << qint64(1000 + lead) << qint64(1000 + lead);
        QTest::newRow("a day ahead") << qint64(1000 + 86'400'000) << qint64(1000 + lead);
        QTest::newRow("in the year 6000") << qint64(127'000'000'000'000) << qint64(1000 + lead);
    }

    // A remote write five minutes ahead is followed; one further ahead moves us by the lead at most.
    void clockFollowsARemoteButNeverFurtherThanTheLead()
    {
        QFETCH(qint64, remoteWall);
        QFETCH(qint64, expectedWall);
        kestrova::HybridLogicalClock clock([] { return qint64(1000); });
        clock.tick();
        clock.observe(Hlc{remoteWall, 7}.packed());
        const Hlc next = Hlc::fromPacked(clock.tick());
        QCOMPARE(next.wallMs, expectedWall);
        QVERIFY((next > Hlc{std::min(remoteWall, expectedWall), 0}));
    }

    void clockTextKeepsTheOrderAndRefusesBadText()
    {
        const Hlc small{999, 99999};
        const Hlc large{1000, 0};
        QVERIFY(small.toText() < large.toText());
        QCOMPARE(Hlc::fromText(large.toText()), std::optional<Hlc>(large));
        QCOMPARE(Hlc::fromPacked(Hlc{1'766'059'200'000, 65535}.packed()), (Hlc{1'766'059'200'000, 65535}));
        for (const char *bad : {"", "1000-0", "000000000000100a-00000", "0000000000001000_00000", "00000000000010000-0000", "0000000000001000-65536"})
            QVERIFY2(!Hlc::fromText(QString::fromLatin1(bad)), bad);
    }

    void lineRoundTripsAndReaderReadsEveryGoodLine()
    {
        const SyncLine line = sampleLine(7);
        const QByteArray bytes = encodeLine(line);
        QVERIFY(bytes.endsWith('\n'));
        QCOMPARE(decodeLine(QByteArrayView(bytes).chopped(1)), std::optional<SyncLine>(line));

        const QByteArray data = threeLines();
        const ReadResult all = readLines(data, 0, deviceA);
        QCOMPARE(all.lines.size(), size_t(3));
        QCOMPARE(all.consumed, data.size());
        QCOMPARE(all.stop, ReadStop::End);
        const qsizetype second = data.indexOf('\n') + 1;
        const ReadResult rest = readLines(data, second, deviceA);
        QCOMPARE(rest.lines.front().seq, 2);
        QCOMPARE(rest.consumed, data.size() - second);
    }

    // A file cut anywhere gives exactly the whole lines before the cut, never a partial one.
    void truncatedFileYieldsOnlyWholeLinesAtEveryByte()
    {
        const QByteArray data = threeLines();
        QList<qsizetype> ends;
        for (qsizetype i = 0; i < data.size(); ++i) {
            if (data[i] == '\n')
                ends.append(i + 1);
        }
        for (qsizetype cut = 0; cut <= data.size(); ++cut) {
            const ReadResult read = readLines(QByteArrayView(data).first(cut), 0, deviceA);
            const auto whole = std::count_if(ends.begin(), ends.end(), [&](qsizetype end) { return end <= cut; });
            QCOMPARE(qsizetype(read.lines.size()), qsizetype(whole));
            QCOMPARE(read.consumed, whole == 0 ? 0 : ends[whole - 1]);
            QCOMPARE(read.stop, read.consumed == cut ? ReadStop::End : ReadStop::Torn);
        }
    }

    // Any single flipped byte in the middle line stops the reader there: the first line is
    // applied, the damaged one and everything after are not.
    void flippedByteStopsTheReaderAtThatLine()
    {
        const QByteArray data = threeLines();
        const qsizetype start = data.indexOf('\n') + 1;
        const qsizetype end = data.indexOf('\n', start);
        for (qsizetype i = start; i < end; ++i) {
            QByteArray damaged = data;
            damaged[i] = static_cast<char>(damaged[i] ^ 0x20);
            const ReadResult read = readLines(damaged, 0, deviceA);
            QCOMPARE(read.lines.size(), size_t(1));
            QCOMPARE(read.consumed, start);
            QVERIFY(read.stop != ReadStop::End);
        }
    }

    void readerStopsAtBadInput_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("stop");
        const QByteArray good = encodeLine(sampleLine(1));
        QTest::newRow("empty file") << QByteArray() << 0 << int(ReadStop::End);
        QTest::newRow("garbage") << QByteArray("\x00\xff garbage\n", 11) << 0 << int(ReadStop::BadChecksum);
        QTest::newRow("empty line") << (good + "\n" + good) << 1 << int(ReadStop::BadChecksum);
        QTest::newRow("other device") << (good + encodeLine(sampleLine(2, deviceB))) << 1 << int(ReadStop::OtherDevice);
        const QByteArray json = R"({"device":"x","seq":0,"hlc":"0000000000001000-00000","ops":[]})";
        QTest::newRow("checksummed but seq 0") << (lineChecksum(json) + ' ' + json + '\n') << 0 << int(ReadStop::BadJson);
        const QByteArray notObject = "[1,2,3]";
        QTest::newRow("checksummed array") << (lineChecksum(notObject) + ' ' + notObject + '\n') << 0 << int(ReadStop::BadJson);
        const QByteArray badOp = R"({"device":"x","seq":1,"hlc":"0000000000001000-00000","ops":[["id","title"]]})";
        QTest::newRow("op of two") << (lineChecksum(badOp) + ' ' + badOp + '\n') << 0 << int(ReadStop::BadJson);
        QTest::newRow("too long") << QByteArray(maxLineBytes + 1, 'a') << 0 << int(ReadStop::TooLong);
    }

    void readerStopsAtBadInput()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, lines);
        QFETCH(int, stop);
        const ReadResult read = readLines(data, 0, deviceA);
        QCOMPARE(int(read.lines.size()), lines);
        QCOMPARE(int(read.stop), stop);
    }

    void onlyOurOwnNamesAreRecognised_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("segment");
        QTest::addColumn<bool>("snapshot");
        QTest::newRow("segment") << "seg-1.jsonl" << true << false;
        QTest::newRow("segment 12") << "seg-12.jsonl" << true << false;
        QTest::newRow("snapshot") << "snap-0001734523456789-00002.jsonl.gz" << false << true;
        QTest::newRow("part file") << ".seg-1.jsonl.0123456789abcdef.part" << false << false;
        QTest::newRow("syncthing temp") << ".syncthing.seg-1.jsonl.tmp" << false << false;
        QTest::newRow("syncthing conflict") << "seg-1.sync-conflict-20261218-120000-ABCDEFG.jsonl" << false << false;
        QTest::newRow("nextcloud conflict") << "seg-1 (conflicted copy 2026-12-18 120000).jsonl" << false << false;
        QTest::newRow("leading zero") << "seg-01.jsonl" << false << false;
        QTest::newRow("seq zero") << "seg-0.jsonl" << false << false;
        QTest::newRow("uncompressed snapshot") << "snap-0001734523456789-00002.jsonl" << false << false;
    }

    void onlyOurOwnNamesAreRecognised()
    {
        QFETCH(QString, name);
        QFETCH(bool, segment);
        QFETCH(bool, snapshot);
        QCOMPARE(layout::segmentFirstSeq(name).has_value(), segment);
        QCOMPARE(layout::snapshotClock(name).has_value(), snapshot);
        QVERIFY(!layout::segmentFirstSeq(layout::temporaryName(QStringLiteral("seg-1.jsonl"))));
    }

    void deviceFolderNamesMustBeDeviceIds()
    {
        QVERIFY(layout::isDeviceId(deviceA));
        for (const char *bad : {"..", ".", "", "0a1b2c3d-0000-4000-8000-00000000000a", "../0A1B2C3D-0000-4000-8000-00000000000A"})
            QVERIFY2(!layout::isDeviceId(QLatin1String(bad)), bad);
    }

    void deviceInfoRoundTripsAndRefusesBadFiles()
    {
        const DeviceInfo info{1, deviceA, QStringLiteral("nonce")};
        QCOMPARE(decodeDeviceInfo(encodeDeviceInfo(info)), std::optional<DeviceInfo>(info));
        QVERIFY(!encodeDeviceInfo(info).contains("clocksAhead")); // the same bytes as before when nothing is off
        const DeviceInfo reporting{1, deviceA, QStringLiteral("nonce"), {{deviceB, 172'800'000, Hlc{1'766'232'000'000, 3}}}};
        QCOMPARE(decodeDeviceInfo(encodeDeviceInfo(reporting)), std::optional<DeviceInfo>(reporting));
        QCOMPARE(decodeDeviceInfo(R"({"format":2,"device":"0A1B2C3D-0000-4000-8000-00000000000A","nonce":"n"})")->format, 2);
        for (const char *bad : {"", "{}", "[]", R"({"format":"1","device":"x"})", R"({"format":1,"device":".."})"})
            QVERIFY2(!decodeDeviceInfo(bad), bad);
    }

    // Reports are another device's word: what is not a report is left out, the rest of the file
    // still counts.
    void clockReportsAreReadDefensively()
    {
        const QByteArray stamp = "\"0001766232000000-00000\"";
        const auto reportsIn = [](const QByteArray &entries) {
            const auto info = decodeDeviceInfo(R"({"format":1,"device":"0A1B2C3D-0000-4000-8000-00000000000A","nonce":"n","clocksAhead":)"
                                               + entries + "}");
            return info ? int(info->clocksAhead.size()) : -1;
        };
        const QByteArray good = "{\"device\":\"0A1B2C3D-0000-4000-8000-00000000000B\",\"ms\":172800000,\"stamp\":" + stamp + "}";
        QCOMPARE(reportsIn("[" + good + "]"), 1);
        QCOMPARE(reportsIn("[" + good + "," + good + "]"), 1); // one per device
        for (const QByteArray &bad : {QByteArray("{\"device\":\"..\",\"ms\":1000,\"stamp\":" + stamp + "}"),
                                      QByteArray("{\"device\":\"0A1B2C3D-0000-4000-8000-00000000000A\",\"ms\":1000,\"stamp\":" + stamp + "}"),
                                      QByteArray("{\"device\":\"0A1B2C3D-0000-4000-8000-00000000000B\",\"ms\":-5,\"stamp\":" + stamp + "}"),
                                      QByteArray("{\"device\":\"0A1B2C3D-0000-4000-8000-00000000000B\",\"ms\":1e300,\"stamp\":" + stamp + "}"),
                                      QByteArray("{\"device\":\"0A1B2C3D-0000-4000-8000-00000000000B\",\"ms\":\"1000\",\"stamp\":" + stamp + "}"),
                                      QByteArray("{\"device\":\"0A1B2C3D-0000-4000-8000-00000000000B\",\"ms\":1000,\"stamp\":\"soon\"}"),
                                      QByteArray("7")})
            QVERIFY2(reportsIn("[" + bad + "]") == 0, bad.constData());
        QCOMPARE(reportsIn("\"all\""), 0);
        QByteArray many = "[";
        for (int i = 0; i < 200; ++i)
            many += QStringLiteral("{\"device\":\"0A1B2C3D-0000-4000-8000-%1\",\"ms\":1000,\"stamp\":").arg(i, 12, 10, QLatin1Char('0')).toLatin1()
                    + stamp + "},";
        many.chop(1);
        QCOMPARE(reportsIn(many + "]"), layout::maxClockReports);
    }

    // The reference is the lower median of the clocks: a clock ahead of it (or, with three
    // devices or more, behind it) by more than a clock may lead is off.
    void peerClockVerdictFollowsTheMedian_data()
    {
        QTest::addColumn<int>("devices");
        QTest::addColumn<QList<qint64>>("aheadOfOthers");
        QTest::addColumn<QList<qint64>>("othersAhead");
        QTest::addColumn<QString>("problem");
        constexpr qint64 day = 86'400'000;
        const QString aheadOfAll = QStringLiteral("This computer's clock is 2 days ahead of the other devices'. Set the clock "
                                                  "right to keep syncing; what you change meanwhile goes out then.");
        QTest::newRow("alone") << 1 << QList<qint64>{} << QList<qint64>{} << QString();
        QTest::newRow("two, ahead") << 2 << QList<qint64>{2 * day} << QList<qint64>{}
                                    << QStringLiteral("This computer's clock is 2 days ahead of the other device's; one of the two "
                                                      "clocks is wrong. Set it right to keep syncing; what you change here "
                                                      "meanwhile goes out then.");
        QTest::newRow("two, behind") << 2 << QList<qint64>{} << QList<qint64>{2 * day} << QString();
        QTest::newRow("three, one says ahead") << 3 << QList<qint64>{2 * day} << QList<qint64>{} << QString();
        QTest::newRow("three, both say ahead") << 3 << QList<qint64>{2 * day, 3 * day} << QList<qint64>{} << aheadOfAll;
        QTest::newRow("three, within the lead") << 3 << QList<qint64>{9 * 60'000, 2 * day} << QList<qint64>{} << QString();
        QTest::newRow("three, both ahead of it") << 3 << QList<qint64>{} << QList<qint64>{2 * day, 5 * day}
                                                 << QStringLiteral("This computer's clock is 2 days behind the other devices'. "
                                                                   "Set the clock right to keep syncing; what you change "
                                                                   "meanwhile goes out then.");
        QTest::newRow("three, one ahead of it") << 3 << QList<qint64>{} << QList<qint64>{2 * day} << QString();
        QTest::newRow("four, two say ahead") << 4 << QList<qint64>{2 * day, 2 * day} << QList<qint64>{} << aheadOfAll;
        QTest::newRow("four, two ahead of it") << 4 << QList<qint64>{} << QList<qint64>{2 * day, 2 * day} << QString();
    }

    void peerClockVerdictFollowsTheMedian()
    {
        QFETCH(int, devices);
        QFETCH(QList<qint64>, aheadOfOthers);
        QFETCH(QList<qint64>, othersAhead);
        QFETCH(QString, problem);
        const auto verdict = peerClockVerdict(devices, {aheadOfOthers.cbegin(), aheadOfOthers.cend()},
                                              {othersAhead.cbegin(), othersAhead.cend()});
        QCOMPARE(verdict ? peerClockProblem(*verdict) : QString(), problem);
    }

    void clonedProfileNeedsANewIdentity_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QString>("remoteNonce");
        QTest::addColumn<int>("remoteHighestSeq");
        QTest::addColumn<bool>("renew");
        QTest::newRow("same profile") << "m1" << "n1" << 5 << false;
        QTest::newRow("nothing remote yet") << "m1" << "" << 0 << false;
        QTest::newRow("copied to another machine") << "m2" << "n1" << 5 << true;
        QTest::newRow("another profile wrote our folder") << "m1" << "n2" << 5 << true;
        QTest::newRow("restored from an old backup") << "m1" << "n1" << 9 << true;
    }

    void clonedProfileNeedsANewIdentity()
    {
        QFETCH(QString, machine);
        QFETCH(QString, remoteNonce);
        QFETCH(int, remoteHighestSeq);
        QFETCH(bool, renew);
        const LocalIdentity local{deviceA, QStringLiteral("n1"), QStringLiteral("m1"), 9};
        std::optional<DeviceInfo> remote;
        if (!remoteNonce.isEmpty())
            remote = DeviceInfo{1, deviceA, remoteNonce};
        QCOMPARE(needsNewIdentity(local, machine, remote, remoteHighestSeq), renew);
        QVERIFY(layout::isDeviceId(newIdentity(machine).device));
        QVERIFY(newIdentity(machine).nonce != newIdentity(machine).nonce);
    }

    void segmentsSealAt256KiB()
    {
        QVERIFY(!sealsBefore({1, 0}, layout::maxSegmentBytes * 2)); // a lone long line gets its own segment
        QVERIFY(!sealsBefore({1, layout::maxSegmentBytes - 10}, 10));
        QVERIFY(sealsBefore({1, layout::maxSegmentBytes - 10}, 11));
    }

    // Compaction keeps the older snapshot's history: a corrupt newest snapshot still leaves
    // the older one plus every segment after it.
    void compactionDeletesOnlyWhatTheOlderKeptSnapshotCovers()
    {
        const std::vector<std::int64_t> sealed{1, 10, 20, 30};
        const CompactionPlan one = planCompaction(sealed, 40, {{QStringLiteral("snap-a"), 39}});
        QVERIFY(one.deleteSegments.empty());
        const CompactionPlan two = planCompaction(sealed, 40, {{QStringLiteral("snap-a"), 19}, {QStringLiteral("snap-b"), 39}});
        QCOMPARE(two.deleteSegments, (std::vector<std::int64_t>{1, 10}));
        QVERIFY(two.deleteSnapshots.empty());
        const CompactionPlan three = planCompaction(sealed, 40, {{QStringLiteral("snap-a"), 9}, {QStringLiteral("snap-b"), 25},
                                                                 {QStringLiteral("snap-c"), 39}});
        QCOMPARE(three.deleteSegments, (std::vector<std::int64_t>{1, 10}));
        QCOMPARE(three.deleteSnapshots, (std::vector<QString>{QStringLiteral("snap-a")}));
    }

    void snapshotRoundTripsAndRefusesAnythingDamaged()
    {
        Snapshot snapshot{deviceA, 42, {5000, 1}, {}, {{3000, 0}, {{deviceA, 42}, {deviceB, 17}}}};
        snapshot.state.merge(QStringLiteral("r1"), QStringLiteral("title"), QStringLiteral("Hello"), {{4000, 0}, deviceB}, 17);
        snapshot.state.merge(QStringLiteral("r1"), QStringLiteral("sortKey"), QStringLiteral("i"), {{4001, 0}, deviceA}, 40);
        snapshot.state.merge(QStringLiteral("r2"), deletedField, true, {{4002, 0}, deviceA}); // its line not known
        const QByteArray bytes = encodeSnapshot(snapshot);
        QCOMPARE(bytes.left(2), QByteArray("\x1f\x8b")); // gzip
        const auto decoded = decodeSnapshot(bytes, deviceA);
        QVERIFY(decoded);
        QCOMPARE(decoded->seq, 42);
        QCOMPARE(decoded->hlc, (Hlc{5000, 1}));
        QVERIFY(decoded->state == snapshot.state);
        QVERIFY(decoded->horizon == snapshot.horizon);

        QVERIFY(!decodeSnapshot(bytes, deviceB));
        QVERIFY(!decodeSnapshot({}, deviceA));
        QVERIFY(!decodeSnapshot("garbage", deviceA));
        for (qsizetype cut : {qsizetype(1), bytes.size() / 2, bytes.size() - 1})
            QVERIFY(!decodeSnapshot(bytes.left(cut), deviceA));
        // A well-compressed file whose record lines were cut short is refused by its end line.
        const auto text = gzipDecompress(bytes, maxSnapshotBytes);
        QVERIFY(text);
        QList<QByteArray> lines = text->split('\n');
        lines.removeAt(1);
        QVERIFY(!decodeSnapshot(gzipCompress(lines.join('\n')), deviceA));
    }

    // The hand-written register lists: byte for byte what QJsonDocument writes, and read back
    // to the same values (or left to QJsonDocument) for every kind of text.
    void registerListsMatchQtJson_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("readFast");
        QTest::newRow("plain") << QJsonValue(QStringLiteral("Some text")) << true;
        QTest::newRow("empty") << QJsonValue(QString()) << true;
        QTest::newRow("quotes, backslash, slash") << QJsonValue(QStringLiteral("say \"hi\" \\ a/b")) << true;
        QTest::newRow("control characters") << QJsonValue(QString::fromUtf8("tab\tnl\ncr\r\b\f\x01\x1f\x7f")) << true;
        QTest::newRow("NUL inside") << QJsonValue(QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b")) << true;
        QTest::newRow("accents and CJK") << QJsonValue(QString::fromUtf8("Grüße, 日本語")) << true;
        QTest::newRow("emoji (surrogate pair)") << QJsonValue(QString::fromUtf8("ok 😀")) << true;
        QTest::newRow("byte order mark") << QJsonValue(QString(QChar(0xFEFF)) + QStringLiteral("x")) << false;
        QTest::newRow("noncharacter") << QJsonValue(QString(QChar(0xFFFE))) << false;
        QTest::newRow("lone surrogate") << QJsonValue(QString(QChar(0xD800)) + QStringLiteral("x")) << false;
        QTest::newRow("true") << QJsonValue(true) << true;
        QTest::newRow("false") << QJsonValue(false) << true;
        QTest::newRow("null") << QJsonValue() << true;
        QTest::newRow("number") << QJsonValue(3.5) << false;
    }

    void registerListsMatchQtJson()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, readFast);
        RecordFields fields;
        fields.emplace(QStringLiteral("content"), Register{value, {{1'734'000'000'000, 7}, deviceA}});
        fields.emplace(QStringLiteral("title"), Register{QStringLiteral("t"), {{5, 0}, deviceB}});
        QJsonArray list;
        for (const auto &[field, reg] : fields)
            list.append(QJsonArray{field, reg.value, reg.stamp.hlc.toText(), reg.stamp.device});
        const QByteArray qtText = QJsonDocument(list).toJson(QJsonDocument::Compact);
        QCOMPARE(registersJson(fields), qtText);

        TextPool pool;
        qsizetype position = 0;
        const auto read = readRegistersJson(qtText, position, pool);
        QCOMPARE(read.has_value(), readFast);
        if (!read)
            return;
        QCOMPARE(position, qtText.size());
        QCOMPARE(qsizetype(read->size()), list.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QJsonArray expected = list[i].toArray();
            const RawRegister &got = read->at(size_t(i));
            QCOMPARE(got.field, expected[0].toString());
            QCOMPARE(got.value, expected[1]);
            QCOMPARE(got.hlc, expected[2].toString());
            QCOMPARE(got.device, expected[3].toString());
        }
    }

    // Text another writer could produce: the reader either agrees with QJsonDocument or leaves
    // the text to it, and never accepts what QJsonDocument refuses.
    void stringReaderNeverDisagreesWithQtJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("escaped slash and letter") << QByteArray("\"a\\/b\\u00e9\"");
        QTest::newRow("escaped pair") << QByteArray("\"\\ud83d\\ude00\"");
        QTest::newRow("escaped lone surrogate") << QByteArray("\"\\ud800\"");
        QTest::newRow("unknown escape") << QByteArray("\"bad \\x\"");
        QTest::newRow("short escape") << QByteArray("\"\\u12\"");
        QTest::newRow("raw control") << QByteArray("\"a\x01" "b\"");
        QTest::newRow("invalid UTF-8") << QByteArray("\"\xC3\x28\"");
        QTest::newRow("overlong UTF-8") << QByteArray("\"\xC0\xAF\"");
        QTest::newRow("encoded surrogate") << QByteArray("\"\xED\xA0\x80\"");
        QTest::newRow("past U+10FFFF") << QByteArray("\"\xF4\x90\x80\x80\"");
        QTest::newRow("cut short sequence") << QByteArray("\"\xE6\x97\"");
        QTest::newRow("unterminated") << QByteArray("\"abc");
    }

    void stringReaderNeverDisagreesWithQtJson()
    {
        QFETCH(QByteArray, json);
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson("[" + json + "]", &error);
        qsizetype position = 0;
        const auto read = readJsonString(json, position);
        if (error.error != QJsonParseError::NoError) {
            QVERIFY(!read);
            return;
        }
        if (read)
            QCOMPARE(*read, document.array().at(0).toString());
    }

    // A record line spelt differently from ours (keys in another order, spaces) still reads.
    void snapshotRecordLinesInAnotherSpellingStillRead()
    {
        Snapshot snapshot{deviceA, 3, {5000, 1}, {}, {}};
        snapshot.state.merge(QStringLiteral("r1"), QStringLiteral("title"), QStringLiteral("Hello"), {{4000, 0}, deviceB});
        const auto text = gzipDecompress(encodeSnapshot(snapshot), maxSnapshotBytes);
        QVERIFY(text);
        QList<QByteArray> lines = text->chopped(1).split('\n');
        const QByteArray json = "{ \"id\": \"r1\", \"f\": [[\"title\", \"Hello\", \"" + Hlc{4000, 0}.toText().toLatin1()
                                + "\", \"" + deviceB.toLatin1() + "\"]] }";
        lines[1] = lineChecksum(json) + ' ' + json;
        const auto decoded = decodeSnapshot(gzipCompress(lines.join('\n') + '\n'), deviceA);
        QVERIFY(decoded);
        QVERIFY(decoded->state == snapshot.state);
    }

    // What a snapshot says of the tombstones it dropped, and the lines of its writes, are keys
    // that readers of earlier versions pass over: they still read the records (their one test
    // is that each register list has four entries), and a file without them drops nothing.
    void snapshotOfEarlierVersionsAndForThem()
    {
        Snapshot snapshot{deviceA, 3, {5000, 1}, {}, {{3000, 0}, {{deviceA, 3}}}};
        snapshot.state.merge(QStringLiteral("r1"), QStringLiteral("title"), QStringLiteral("Hello"), {{4000, 0}, deviceB}, 2);
        const auto text = gzipDecompress(encodeSnapshot(snapshot), maxSnapshotBytes);
        QVERIFY(text);
        const QList<QByteArray> lines = text->chopped(1).split('\n');
        const QJsonObject record = QJsonDocument::fromJson(lines[1].mid(lines[1].indexOf(' ') + 1)).object();
        QCOMPARE(record.value(QStringLiteral("f")).toArray().at(0).toArray().size(), 4);
        QCOMPARE(record.value(QStringLiteral("s")).toInteger(), 2); // one line for all of them

        Snapshot earlier{deviceA, 3, {5000, 1}, {}, {}};
        earlier.state.merge(QStringLiteral("r1"), QStringLiteral("title"), QStringLiteral("Hello"), {{4000, 0}, deviceB});
        const auto decoded = decodeSnapshot(encodeSnapshot(earlier), deviceA);
        QVERIFY(decoded);
        QVERIFY(decoded->horizon.isNull());
        QCOMPARE(decoded->state.record(QStringLiteral("r1"))->find(QStringLiteral("title"))->second.seq, 0);
    }

    void decompressionStopsAtTheLimit()
    {
        const QByteArray zeros(1024 * 1024, '\0');
        const QByteArray bomb = gzipCompress(zeros);
        QVERIFY(bomb.size() < 10 * 1024);
        QVERIFY(gzipDecompress(bomb, zeros.size()));
        QVERIFY(!gzipDecompress(bomb, zeros.size() - 1));
    }
};

QTEST_GUILESS_MAIN(SyncFormatTest)
#include "tst_SyncFormat.moc"
