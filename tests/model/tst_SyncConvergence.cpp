#include "model/HybridLogicalClock.h"
#include "model/sync/ContainerMirror.h"
#include "model/sync/MemoryLocalReplica.h"
#include "model/sync/MemoryTransport.h"
#include "model/sync/SyncEntity.h"
#include "model/sync/SyncLayout.h"

#include <QRandomGenerator>
#include <QTest>
#include <QUuid>

#include <memory>

using namespace kestrova;
using namespace kestrova::sync;

namespace {

// One simulated device: its local store, its sync state, its own copy of the target (as a
// file-sync engine keeps one per machine) and its mirror.
struct Device
{
    Device(Entity entity, int index, std::int64_t &globalTime, std::int64_t clockSkew, bool targetClock)
        : skew(clockSkew)
        , local([&globalTime, this] { return globalTime + this->skew; }, [&globalTime] { return globalTime; })
        , mirror(entity, local, state, view, QStringLiteral("machine-%1").arg(index))
    {
        if (targetClock)
            view.setClock([&globalTime] { return globalTime; }); // files are dated by the right time
    }

    std::int64_t skew; // how far the computer's clock is off; the user may set it
    MemoryLocalReplica local;
    MemorySyncStateStore state;
    MemoryTransport view;
    ContainerMirror mirror;
    bool offline = false; // neither syncs nor exchanges files with the others
    QString lastError;    // what its last cycle said went wrong
    bool away = false;    // not even used: a laptop left in a drawer
};

// A write the user made, with the stamp every device must order it by.
struct UserWrite
{
    QJsonValue value;
    FieldStamp stamp;
};

class Simulation
{
public:
    // Without a target clock the files are dated by each writer's own clock, as on a folder that
    // a file-sync program keeps (it carries the dates along).
    Simulation(Entity entity, quint32 seed, int devices, ContainerMirror::Limits limits = {}, bool targetClock = true)
        : m_entity(entity)
        , m_random(seed)
        , m_ids(~seed) // apart from the run's draws, which stay those of the seed
        , m_targetClock(targetClock)
    {
        for (int i = 0; i < devices; ++i)
            addDevice(limits);
    }

    void addDevice(ContainerMirror::Limits limits = {})
    {
        // Skewed clocks, one of them nine minutes fast: as far ahead as a clock may run
        // before its writes wait for the others' clocks.
        const int i = int(m_devices.size());
        const std::int64_t skew = i == 1 ? 9 * 60'000 : static_cast<std::int64_t>(m_random.bounded(60'000)) - 30'000;
        m_devices.push_back(std::make_unique<Device>(m_entity, i, m_time, skew, m_targetClock));
        m_devices.back()->mirror.setLimits(limits);
        m_devices.back()->mirror.setIdentitySource([this](const QString &machine) { return seededIdentity(machine); });
        m_devices.back()->mirror.runCycle(); // its id, for the stamps of its writes
    }

    // The device is put away (nothing unsent on it, when it comes after a settle()), or used
    // offline while it is away; it comes back by `back()`.
    void putAway(int i, bool usedOffline)
    {
        Device &device = *m_devices[static_cast<size_t>(i)];
        for (auto &other : m_devices) { // what it sent last is taken in by all
            if (other.get() != &device)
                cycle(*other);
        }
        device.away = !usedOffline;
        device.offline = usedOffline;
        m_awayDevice = &device;
        m_heldWhenAway.clear();
        for (const LocalRecord &record : device.local.records())
            m_heldWhenAway.insert(record.id);
    }

    // How many of the records no device but the given one holds, not even as a tombstone.
    int noneHolds(const QSet<QString> &ids, int but) const
    {
        return int(std::count_if(ids.cbegin(), ids.cend(), [&](const QString &id) {
            return std::none_of(m_devices.cbegin(), m_devices.cend(), [&](const auto &device) {
                return device.get() != m_devices[size_t(but)].get() && device->mirror.state().shadow.record(id);
            });
        }));
    }

    // The records it held when put away that the others deleted meanwhile.
    QSet<QString> back()
    {
        Device &device = *std::exchange(m_awayDevice, nullptr);
        device.away = false;
        device.offline = false;
        return m_heldWhenAway & m_deleted;
    }

    void run(int steps)
    {
        for (int step = 0; step < steps; ++step) {
            m_time += m_random.bounded(2000);
            const quint32 what = m_random.bounded(10);
            Device &device = pick();
            if (device.away)
                continue;
            if (&device == m_awayDevice) { // used offline: edits only
                if (what < 4)
                    userEdit(device);
                continue;
            }
            if (m_random.bounded(40) == 0)
                device.offline = !device.offline; // a laptop closed, a folder unmounted, and back
            if (what < 4)
                userEdit(device);
            else if (what < 6 && !device.offline)
                cycle(device);
            else
                deliver();
        }
        for (auto &device : m_devices)
            device->offline = device.get() == m_awayDevice;
    }

    // Every file reaches every device whole, and every device syncs until nothing changes.
    bool settle()
    {
        for (int round = 0; round < 6; ++round) {
            for (auto &device : m_devices) {
                if (device.get() != m_awayDevice)
                    cycle(*device);
            }
            for (auto &from : m_devices) {
                for (auto &to : m_devices) {
                    if (from.get() != m_awayDevice && to.get() != m_awayDevice)
                        copyOwnFiles(*from, *to, false);
                }
            }
        }
        return converged();
    }

    // settle(), printing every device's records when they still disagree.
    bool settleOrShow()
    {
        const bool settled = settle();
        if (!settled)
            qInfo().noquote() << dumps();
        return settled;
    }

    // The devices hold the same records in the same places, numbered without a hole.
    bool converged() const
    {
        const Device &first = m_devices.front().get() == m_awayDevice ? *m_devices.back() : *m_devices.front();
        for (const auto &device : m_devices) {
            if (device.get() != m_awayDevice && device->local.canonicalDump() != first.local.canonicalDump())
                return false;
        }
        std::vector<int> ranks;
        for (const LocalRecord &record : first.local.records())
            ranks.push_back(record.rank);
        std::sort(ranks.begin(), ranks.end());
        const int top = m_entity == Entity::Clip ? 1 : 0; // the history's newest clip is at 1
        for (size_t i = 0; i < ranks.size(); ++i) {
            if (ranks[i] != top + static_cast<int>(i))
                return false;
        }
        return true;
    }

    // The user deletes a record on the device (pastes it, for the history) as the last change
    // anybody makes: the one in the middle of the list, or one just made, before any cycle.
    void deleteOne(int i, bool justMade)
    {
        Device &device = *m_devices[static_cast<size_t>(i)];
        if (justMade) {
            const int made = m_nextId;
            while (m_nextId == made)
                userEdit(device);
            remove(device, QStringLiteral("r%1").arg(made, 5, 10, QLatin1Char('0')));
            return;
        }
        const std::vector<LocalRecord> records = ordered(device);
        QVERIFY(records.size() > 2);
        remove(device, records[records.size() / 2].id);
    }


    // Every record that the users created and nobody deleted is there, each field holding the
    // write with the greatest stamp (of each device's last write to it); what anybody deleted
    // is gone.
    QString lostWrites() const
    {
        QString lost;
        const auto &records = m_devices.front()->local.records();
        for (auto it = m_writes.cbegin(); it != m_writes.cend(); ++it) {
            const QString &id = it.key().first;
            const UserWrite newest = *std::max_element(it.value().cbegin(), it.value().cend(), [](const UserWrite &a, const UserWrite &b) {
                return a.stamp < b.stamp;
            });
            if (m_deleted.contains(id) != !records.contains(id)) {
                lost += QStringLiteral("%1 %2\n").arg(id, records.contains(id) ? QStringLiteral("deleted, but there") : QStringLiteral("missing"));
                continue;
            }
            if (!records.contains(id))
                continue;
            const QJsonValue actual = records.value(id).fields.value(it.key().second);
            if (actual != newest.value)
                lost += QStringLiteral("%1 %2: %3 instead of %4\n")
                            .arg(id, it.key().second, actual.toVariant().toString(), newest.value.toVariant().toString());
        }
        return lost;
    }

    // Once every file reached every device: whether they disagree, lost a write or, for the
    // history, put clips recorded after the clock was set below earlier ones.
    QString wrongAfterSettling()
    {
        if (!settle())
            return QStringLiteral("the devices disagree:\n") + dumps();
        return lostWrites() + (m_entity == Entity::Clip ? clipsOutOfOrder() : QString());
    }

    QString dumps() const
    {
        QString text;
        for (const auto &device : m_devices)
            text += QStringLiteral("--- %1 %3\n%2").arg(device->mirror.deviceId(), device->local.canonicalDump(), device->lastError);
        return text;
    }

    const Device &device(int i) const { return *m_devices[static_cast<size_t>(i)]; }

    // Each device saves something that goes out, then a few cycles go by with every file reaching
    // every device.
    void exchange(int rounds)
    {
        for (auto &device : m_devices) {
            for (int tries = 0; tries < 20 && !savedWhatGoesOut(*device); ++tries) {
            }
        }
        for (int round = 0; round < rounds; ++round) {
            pass(1000);
            for (auto &device : m_devices)
                cycle(*device);
            for (auto &from : m_devices) {
                for (auto &to : m_devices)
                    copyOwnFiles(*from, *to, false);
            }
        }
    }
    // What the cycles said went wrong.
    const QSet<QString> &errors() const { return m_errors; }

    void pass(std::int64_t ms) { m_time += ms; }

    // The user's clock runs that far fast (slow when negative) from now on, and the program is
    // left running.
    void setClockOff(int i, std::int64_t by)
    {
        m_fast = m_devices[static_cast<size_t>(i)].get();
        m_fastSkew = m_fast->skew;
        m_fast->skew += by;
        cycle(*m_fast);
    }

    // The device said its clock is off: what it sent until then went out as it was stamped; what
    // it saved and did not send yet goes out once the clock is set right.
    void takeWritesAsStamped() { noteOffClockWrites(*m_fast, std::nullopt); }

    // The user sets the clock right and the program syncs. What the device changed while its
    // clock was off goes out then, stamped by the set clock (after what the device saw or wrote
    // before, within the lead); returns the writes stamped otherwise.
    QString setRight()
    {
        Device &device = *std::exchange(m_fast, nullptr);
        device.skew = m_fastSkew;
        const std::int64_t wall = m_time + device.skew;
        cycle(device);
        m_setRightAt = m_time;
        return noteOffClockWrites(device, wall);
    }

    // Clips recorded well after the clock was set right come above every clip recorded before
    // (those of the fast clock included); the clips that break this rule.
    QString clipsOutOfOrder() const
    {
        const auto recordedAt = [](const LocalRecord &clip) {
            return clip.fields.value(QStringLiteral("content")).toString().section(QLatin1Char(' '), 1).toLongLong();
        };
        QString wrong;
        const auto &clips = m_devices.front()->local.records();
        for (const LocalRecord &later : clips) {
            for (const LocalRecord &earlier : clips) {
                if (recordedAt(later) > m_setRightAt + HybridLogicalClock::maximumLead && recordedAt(earlier) < m_setRightAt
                    && later.rank > earlier.rank)
                    wrong += QStringLiteral("%1 below %2\n").arg(later.id, earlier.id);
            }
        }
        return wrong;
    }

    // No device's clock was pulled further ahead than a clock may run.
    bool clocksKeptTheirTime()
    {
        return std::all_of(m_devices.begin(), m_devices.end(), [&](const auto &device) {
            return device.get() == m_fast || device->local.now().wallMs <= m_time + device->skew + HybridLogicalClock::maximumLead;
        });
    }

private:
    // A cycle; deletions held for the user's word are the users' own: the user applies them.
    void cycle(Device &device)
    {
        const ContainerMirror::Report report = device.mirror.runCycle();
        device.lastError = report.error;
        if (!report.ok)
            m_errors.insert(report.error);
        for (const auto &held : report.held)
            device.mirror.decide(held.device, true);
    }

    Device &pick() { return *m_devices[m_random.bounded(static_cast<quint32>(m_devices.size()))]; }

    void put(Device &device, const LocalRecord &record)
    {
        const LocalRecord before = device.local.records().value(record.id);
        const Hlc clock = device.local.put(record);
        const FieldStamp stamp{clock, device.mirror.deviceId()};
        for (auto it = record.fields.begin(); it != record.fields.end(); ++it) {
            if (!before.id.isEmpty() && before.fields.value(it.key()) == it.value())
                continue;
            if (before.id.isEmpty() && it.value() == absentValue(m_entity, it.key()))
                continue; // a new record's empty field is no write

            if (&device == m_fast) {
                m_fastWrites[{record.id, it.key()}] = it.value(); // its stamp is known once the clock is set
                continue;
            }
            noteWrite(record.id, it.key(), {it.value(), stamp});
        }
    }

    // The device's writes made while its clock was off, with the stamps they went out with;
    // those not stamped from `wall` on (within the lead), when given. Without `wall`, the writes
    // that did not go out yet stay for later.
    QString noteOffClockWrites(const Device &device, std::optional<std::int64_t> wall)
    {
        QString wrong;
        for (auto it = m_fastWrites.begin(); it != m_fastWrites.end();) {
            const auto &[id, field] = it.key();
            const RecordFields *fields = device.mirror.state().shadow.record(id);
            const auto reg = fields ? fields->find(field) : RecordFields::const_iterator{};
            const bool ours = fields && reg != fields->end() && reg->second.stamp.device == device.mirror.deviceId();
            if (!wall && (!ours || reg->second.value != it.value())) {
                ++it; // not sent yet
                continue;
            }
            if (ours) { // else a newer write of another device won at once
                const Hlc stamp = reg->second.stamp.hlc;
                if (wall && (stamp.wallMs < *wall || stamp.wallMs > *wall + HybridLogicalClock::maximumLead))
                    wrong += QStringLiteral("%1 %2 stamped %3 at %4\n").arg(id, field).arg(stamp.wallMs).arg(*wall);
                noteWrite(id, field, {it.value(), reg->second.stamp});
            }
            it = m_fastWrites.erase(it);
        }
        return wrong;
    }

    // A user's edit that leaves something to send: a drag to where it was saves nothing, and the
    // deletion of a record that never went out sends nothing either.
    bool savedWhatGoesOut(Device &device)
    {
        const QMap<QString, LocalRecord> before = device.local.records();
        userEdit(device);
        const QMap<QString, LocalRecord> &after = device.local.records();
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (before.value(it.key()) != it.value())
                return true;
        }
        return std::any_of(before.keyBegin(), before.keyEnd(), [&](const QString &id) {
            return !after.contains(id) && device.mirror.state().shadow.record(id);
        });
    }

    // A device's write replaces what it wrote before, which may not have gone out yet.
    void noteWrite(const QString &id, const QString &field, const UserWrite &write)
    {
        m_writes[{id, field}][write.stamp.device] = write;
    }

    void remove(Device &device, const QString &id)
    {
        device.local.remove(id);
        m_deleted.insert(id);
    }

    // Ids break ties in the merge order: drawn from the seed, a run is the same every time.
    LocalIdentity seededIdentity(const QString &machine)
    {
        const auto uuid = [this] {
            QByteArray bytes(16, Qt::Uninitialized);
            m_ids.fillRange(reinterpret_cast<quint32 *>(bytes.data()), 4);
            bytes[6] = char((bytes[6] & 0x0f) | 0x40); // version 4
            bytes[8] = char((bytes[8] & 0x3f) | 0x80);
            return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces);
        };
        return {uuid().toUpper(), uuid(), machine, 1};
    }

    QString newId() { return QStringLiteral("r%1").arg(m_nextId++, 5, 10, QLatin1Char('0')); }

    std::vector<LocalRecord> ordered(const Device &device) const
    {
        std::vector<LocalRecord> records(device.local.records().cbegin(), device.local.records().cend());
        std::sort(records.begin(), records.end(), [](const LocalRecord &a, const LocalRecord &b) {
            return a.rank != b.rank ? a.rank < b.rank : a.id < b.id;
        });
        return records;
    }

    // The editor renumbers the whole library 0…n−1 after every insert or move.
    void renumber(Device &device, std::vector<LocalRecord> records)
    {
        for (size_t i = 0; i < records.size(); ++i) {
            if (records[i].rank != static_cast<int>(i) || !device.local.records().contains(records[i].id)
                || device.local.records().value(records[i].id) != records[i]) {
                records[i].rank = static_cast<int>(i);
                put(device, records[i]);
            }
        }
    }

    void userEdit(Device &device)
    {
        if (m_entity == Entity::Snippet)
            snippetEdit(device);
        else
            clipEdit(device);
    }

    void snippetEdit(Device &device)
    {
        std::vector<LocalRecord> records = ordered(device);
        const quint32 what = records.empty() ? 0 : m_random.bounded(6);
        const auto any = [&] { return m_random.bounded(static_cast<quint32>(records.size())); };
        if (what == 0) { // add a snippet or a folder somewhere
            const bool folder = m_random.bounded(4) == 0;
            LocalRecord record{newId(),
                               {{QStringLiteral("title"), folder ? QJsonValue(QStringLiteral("Folder")) : QJsonValue()},
                                {QStringLiteral("content"), folder ? QJsonValue() : QJsonValue(QStringLiteral("text %1").arg(m_time))},
                                {QStringLiteral("isFolder"), folder},
                                {QStringLiteral("expanded"), false},
                                {QStringLiteral("timestamp"), QStringLiteral("2026-12-18T12:00:00.000Z")},
                                {QStringLiteral("inFolder"), QJsonValue()}},
                               0};
            records.insert(records.begin() + m_random.bounded(static_cast<quint32>(records.size() + 1)), record);
            renumber(device, records);
        } else if (what == 1) { // edit content
            LocalRecord record = records[any()];
            record.fields[QStringLiteral("content")] = QStringLiteral("edit %1").arg(m_time);
            put(device, record);
        } else if (what == 2) { // rename
            LocalRecord record = records[any()];
            record.fields[QStringLiteral("title")] = QStringLiteral("title %1").arg(m_random.bounded(100));
            put(device, record);
        } else if (what == 3) { // delete
            remove(device, records[any()].id);
        } else if (what == 4) { // drag to another place (also into and out of folders)
            const auto from = any();
            LocalRecord moved = records[from];
            records.erase(records.begin() + from);
            records.insert(records.begin() + m_random.bounded(static_cast<quint32>(records.size() + 1)), moved);
            renumber(device, records);
        } else { // open or close a folder
            LocalRecord record = records[any()];
            record.fields[QStringLiteral("expanded")] = !record.fields[QStringLiteral("expanded")].toBool();
            put(device, record);
        }
    }

    void clipEdit(Device &device)
    {
        std::vector<LocalRecord> records = ordered(device);
        const quint32 what = records.empty() ? 0 : m_random.bounded(10);
        if (what < 7) { // a recording with the limit 10: renumber from 2, trim, insert at 1
            int position = 2;
            for (LocalRecord &record : records) {
                if (position + 1 >= 10) {
                    remove(device, record.id);
                } else {
                    record.rank = position;
                    put(device, record);
                }
                ++position;
            }
            put(device, {newId(), {{QStringLiteral("content"), QStringLiteral("copied %1").arg(m_time)},
                                        {QStringLiteral("device"), device.mirror.deviceId()}}, 1});
        } else if (what < 9) { // paste one entry from the history list, which deletes it
            remove(device, records[m_random.bounded(static_cast<quint32>(records.size()))].id);
        } else { // clear the history
            for (const LocalRecord &record : records)
                remove(device, record.id);
        }
    }

    // A file-sync engine at work: copies one device's file to another device's copy, sometimes
    // only part of it, sometimes an older copy relayed by a third device, sometimes a removal.
    void deliver()
    {
        Device &to = pick();
        Device &via = pick();
        if (&to == &via || to.offline || via.offline || to.away || via.away)
            return;
        const QStringList paths = via.view.files().keys();
        if (paths.isEmpty())
            return;
        const QString path = paths[m_random.bounded(static_cast<quint32>(paths.size()))];
        if (path.contains(to.mirror.deviceId()))
            return; // nobody else writes into a device's own folder
        QByteArray data = via.view.files().value(path);
        const quint32 how = m_random.bounded(10);
        if (how == 0)
            data.truncate(m_random.bounded(static_cast<quint32>(data.size() + 1))); // caught mid-transfer
        to.view.files().insert(path, data);
        if (how == 1) { // the engine also carries removals (compaction)
            for (const QString &existing : to.view.files().keys()) {
                const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
                if (existing.left(slash) == path.left(path.lastIndexOf(QLatin1Char('/'))) && !via.view.files().contains(existing))
                    to.view.files().remove(existing);
            }
        }
    }

    // Mirrors `from`'s own folder into `to`'s copy exactly (contents and removals).
    void copyOwnFiles(const Device &from, Device &to, bool)
    {
        if (&from == &to)
            return;
        const QString own = QStringLiteral("/devices/%1/").arg(from.mirror.deviceId());
        for (const QString &path : to.view.files().keys()) {
            if (path.contains(own) && !from.view.files().contains(path))
                to.view.files().remove(path);
        }
        for (auto it = from.view.files().cbegin(); it != from.view.files().cend(); ++it) {
            if (it.key().contains(own))
                to.view.files().insert(it.key(), it.value());
        }
    }

    Entity m_entity;
    QRandomGenerator m_random;
    QRandomGenerator m_ids;
    bool m_targetClock = true;
    std::int64_t m_time = 1'766'059'200'000; // 2025-12-18
    std::vector<std::unique_ptr<Device>> m_devices;
    int m_nextId = 0;
    QMap<std::pair<QString, QString>, QHash<QString, UserWrite>> m_writes; // (id, field) → device → its last write
    QSet<QString> m_deleted;
    QSet<QString> m_errors;
    Device *m_fast = nullptr; // the device whose clock runs fast
    std::int64_t m_fastSkew = 0; // its clock's skew before
    QMap<std::pair<QString, QString>, QJsonValue> m_fastWrites;
    std::int64_t m_setRightAt = 0;
    Device *m_awayDevice = nullptr;
    QSet<QString> m_heldWhenAway;
};

} // namespace

class SyncConvergenceTest : public QObject
{
    Q_OBJECT

    // A row for the library and one for the history for each seed.
    static void librariesAndHistories(quint32 firstSeed, quint32 endSeed)
    {
        QTest::addColumn<int>("entity");
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = firstSeed; seed < endSeed; ++seed) {
            QTest::addRow("library seed %u", seed) << int(Entity::Snippet) << seed;
            QTest::addRow("history seed %u", seed) << int(Entity::Clip) << seed;
        }
    }

private slots:
    void devicesConvergeWhateverTheDelivery_data()
    {
        QTest::addColumn<int>("entity");
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("devices");
        for (quint32 seed = 1; seed <= 60; ++seed) {
            QTest::addRow("library seed %u", seed) << int(Entity::Snippet) << seed << int(3 + seed % 3);
            QTest::addRow("history seed %u", seed) << int(Entity::Clip) << seed << int(3 + seed % 3);
        }
    }

    void devicesConvergeWhateverTheDelivery()
    {
        QFETCH(int, entity);
        QFETCH(quint32, seed);
        QFETCH(int, devices);
        Simulation simulation(static_cast<Entity>(entity), seed, devices);
        simulation.run(400);
        QVERIFY(simulation.settleOrShow());
        QCOMPARE(simulation.lostWrites(), QString());
    }

    // A computer's clock runs two days fast for a while (the others keep working, and it is
    // used too), then the user sets it right: it said what was wrong meanwhile, no clock was
    // pulled ahead, and the devices end with the same records in the same order, each field
    // holding the newest write, where what was changed on the fast computer counts as changed
    // when its clock was set.
    void aClockDaysFastThenSetRightConverges_data() { librariesAndHistories(200, 210); }

    void aClockDaysFastThenSetRightConverges()
    {
        QFETCH(int, entity);
        QFETCH(quint32, seed);
        Simulation simulation(static_cast<Entity>(entity), seed, 3);
        simulation.run(150);
        simulation.setClockOff(2, 2 * 86'400'000);
        simulation.run(300);
        QVERIFY(simulation.clocksKeptTheirTime());
        QCOMPARE(simulation.setRight(), QString());
        simulation.pass(11 * 60'000);
        simulation.run(150);
        QCOMPARE(simulation.wrongAfterSettling(), QString());
        QVERIFY2(simulation.errors().contains(QStringLiteral("This computer's clock is 2 days ahead of the sync server's. Set "
                                                             "the clock right to keep syncing; what you change meanwhile goes out then.")),
                 qPrintable(QStringList(simulation.errors().values()).join(QLatin1Char('\n'))));
    }

    // The same on a folder that gives no clock of its own (a file-sync program carries each
    // writer's file dates): the other devices report the stamps of its that wait for their
    // clocks, and within a few cycles the computer stops and says so in one line. What it sent
    // before goes out again stamped when its clock is set, so nothing it changed with the clock
    // fast beats the others' later edits.
    void aClockDaysFastOnAFolderIsNoticedThenSetRight_data()
    {
        QTest::addColumn<int>("entity");
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("devices");
        for (quint32 seed = 300; seed < 306; ++seed) {
            for (int devices : {2, 3}) {
                QTest::addRow("library seed %u, %d devices", seed, devices) << int(Entity::Snippet) << seed << devices;
                QTest::addRow("history seed %u, %d devices", seed, devices) << int(Entity::Clip) << seed << devices;
            }
        }
    }

    void aClockDaysFastOnAFolderIsNoticedThenSetRight()
    {
        QFETCH(int, entity);
        QFETCH(quint32, seed);
        QFETCH(int, devices);
        Simulation simulation(static_cast<Entity>(entity), seed, devices, {}, false);
        simulation.run(150);
        const int fast = devices - 1;
        simulation.setClockOff(fast, 2 * 86'400'000);
        simulation.exchange(3);
        QCOMPARE(simulation.device(fast).lastError,
                 devices == 2 ? QStringLiteral("This computer's clock is 2 days ahead of the other device's; one of the two clocks "
                                               "is wrong. Set it right to keep syncing; what you change here meanwhile goes out then.")
                              : QStringLiteral("This computer's clock is 2 days ahead of the other devices'. Set the clock right to "
                                               "keep syncing; what you change meanwhile goes out then."));
        for (int i = 0; i < fast; ++i)
            QCOMPARE(simulation.device(i).lastError, QString());
        simulation.run(300);
        QVERIFY(simulation.clocksKeptTheirTime());
        QCOMPARE(simulation.setRight(), QString());
        simulation.pass(11 * 60'000);
        simulation.run(150);
        QCOMPARE(simulation.wrongAfterSettling(), QString());
        for (int i = 0; i < devices; ++i)
            QCOMPARE(simulation.device(i).lastError, QString());
    }

    // A clock two days slow among three devices: the others' changes wait on it, and it says
    // that its clock is behind theirs until it is set right. What it changed meanwhile goes out
    // then, stamped by the set clock, and the devices converge.
    void aClockDaysSlowOnAFolderSaysSoInOneLine_data()
    {
        librariesAndHistories(400, 404);
        // A save made after the clock went back and before the others' changes showed it.
        for (const quint32 seed : {222u, 249u, 485u})
            QTest::addRow("library seed %u", seed) << int(Entity::Snippet) << seed;
        // A device whose one save deleted a record it never sent: nothing of its went out.
        QTest::addRow("library seed 132") << int(Entity::Snippet) << 132u;
        for (const quint32 seed : {6u, 194u})
            QTest::addRow("history seed %u", seed) << int(Entity::Clip) << seed;
    }

    void aClockDaysSlowOnAFolderSaysSoInOneLine()
    {
        QFETCH(int, entity);
        QFETCH(quint32, seed);
        Simulation simulation(static_cast<Entity>(entity), seed, 3, {}, false);
        simulation.run(150);
        simulation.setClockOff(0, -2 * 86'400'000);
        simulation.exchange(3);
        QCOMPARE(simulation.device(0).lastError,
                 QStringLiteral("This computer's clock is 2 days behind the other devices'. Set the clock right to keep syncing; "
                                "what you change meanwhile goes out then."));
        QCOMPARE(simulation.device(1).lastError, QString());
        QCOMPARE(simulation.device(2).lastError, QString());
        simulation.takeWritesAsStamped();
        simulation.run(150);
        QCOMPARE(simulation.setRight(), QString());
        simulation.pass(11 * 60'000);
        simulation.run(150);
        QCOMPARE(simulation.wrongAfterSettling(), QString());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(simulation.device(i).lastError, QString());
    }

    // A device is put away (or used offline) for longer than tombstones are kept, while the others
    // delete, trim and compact; it comes back, and then a new device starts from the target. No
    // record deleted meanwhile comes back (an edit made away loses to the deletion, as always), no
    // live record is lost, each field holds the newest write, and the devices agree.
    void aDeviceAwayPastTheHorizonBringsNothingBack_data()
    {
        QTest::addColumn<int>("entity");
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<bool>("usedOffline");
        for (quint32 seed = 300; seed < 306; ++seed) {
            for (const bool used : {false, true}) {
                const char *how = used ? "used offline" : "in a drawer";
                QTest::addRow("library seed %u, %s", seed, how) << int(Entity::Snippet) << seed << used;
                QTest::addRow("history seed %u, %s", seed, how) << int(Entity::Clip) << seed << used;
            }
        }
        // A paste whose deletion the others took in before the pasting device renumbered.
        QTest::addRow("history seed 906, in a drawer") << int(Entity::Clip) << 906u << false;
        // Edits that reach a device after it dropped the record's tombstone, leaving there a
        // copy of only the edited fields.
        QTest::addRow("library seed 34, in a drawer") << int(Entity::Snippet) << 34u << false;
        QTest::addRow("library seed 131, used offline") << int(Entity::Snippet) << 131u << true;
    }

    void aDeviceAwayPastTheHorizonBringsNothingBack()
    {
        QFETCH(int, entity);
        QFETCH(quint32, seed);
        QFETCH(bool, usedOffline);
        constexpr std::int64_t horizon = 30 * 60'000;
        const ContainerMirror::Limits limits{2048, 3, layout::snapshotAfterBytes, 5 * 60'000, horizon};
        Simulation simulation(static_cast<Entity>(entity), seed, 3, limits);
        simulation.run(300);
        QVERIFY(simulation.settle());
        simulation.putAway(2, usedOffline);
        simulation.run(1500);
        QVERIFY(simulation.settleOrShow()); // edits made offline meanwhile are out before the horizon passes them
        for (int twice = 0; twice < 2; ++twice) { // a tombstone goes once it is old and known for as long
            simulation.pass(horizon);
            simulation.run(600);
        }
        const QSet<QString> deletedMeanwhile = simulation.back();
        QVERIFY(simulation.noneHolds(deletedMeanwhile, 2) > 0);
        QVERIFY(simulation.settleOrShow());
        QCOMPARE(simulation.lostWrites(), QString());
        simulation.addDevice(limits);
        QVERIFY(simulation.settleOrShow());
        QCOMPARE(simulation.lostWrites(), QString());
    }

    // A record deleted last (a clip pasted from the history) leaves a hole in the places of the
    // device it was deleted on, until that device renumbers; the others renumber as they take
    // the deletion in, or never see the record when it was made and deleted between two cycles.
    void aDeletionMadeLastLeavesNoHole_data()
    {
        QTest::addColumn<int>("entity");
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<bool>("justMade");
        for (quint32 seed = 300; seed < 303; ++seed) {
            for (const bool made : {false, true}) {
                const char *which = made ? "just made" : "in the middle";
                QTest::addRow("library seed %u, %s", seed, which) << int(Entity::Snippet) << seed << made;
                QTest::addRow("history seed %u, %s", seed, which) << int(Entity::Clip) << seed << made;
            }
        }
    }

    void aDeletionMadeLastLeavesNoHole()
    {
        QFETCH(int, entity);
        QFETCH(quint32, seed);
        QFETCH(bool, justMade);
        Simulation simulation(static_cast<Entity>(entity), seed, 3);
        simulation.run(400);
        QVERIFY(simulation.settle());
        simulation.deleteOne(0, justMade);
        QVERIFY(simulation.settleOrShow());
        QCOMPARE(simulation.lostWrites(), QString());
    }

    // Small segments and early snapshots: compaction deletes files while others still read them.
    void compactionConverges_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 100; seed < 110; ++seed)
            QTest::addRow("seed %u", seed) << seed;
    }

    void compactionConverges()
    {
        QFETCH(quint32, seed);
        Simulation simulation(Entity::Snippet, seed, 3, {2048, 3});
        simulation.run(1500);
        QVERIFY(simulation.settleOrShow());
        QCOMPARE(simulation.lostWrites(), QString());
        bool snapshots = false;
        for (int i = 0; i < 3; ++i)
            snapshots = snapshots || !simulation.device(i).mirror.state().ownSnapshots.empty();
        QVERIFY(snapshots);
    }
};

QTEST_GUILESS_MAIN(SyncConvergenceTest)
#include "tst_SyncConvergence.moc"
