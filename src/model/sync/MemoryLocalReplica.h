#pragma once

#include "model/HybridLogicalClock.h"
#include "model/sync/LocalReplica.h"

#include <QMap>

namespace kestrova::sync {

// A local store held in memory, with a change-history token and a log of deletions; the
// mirror's tests and benchmarks stand it in for a store file.
class MemoryLocalReplica final : public LocalReplica
{
public:
    // Without a steady clock, the wall clock stands for it (never set).
    explicit MemoryLocalReplica(HybridLogicalClock::WallClock wallClock = {}, std::function<qint64()> steadyClock = {});

    SyncResult<LocalRead> read(qint64 sinceToken) override;
    SyncResult<std::optional<qint64>> apply(const LocalPatch &patch, const QHash<QString, int> &ranks,
                                           qint64 expectedToken) override;
    Hlc now() override { return Hlc::fromPacked(m_clock.tick()); }
    void observe(const Hlc &remote) override { m_clock.observe(remote.packed()); }
    std::int64_t wallMs() override { return m_clock.wallMilliseconds(); }
    std::int64_t steadyMs() override { return m_steadyClock ? m_steadyClock() : wallMs(); }
    void forgetChangesThrough(qint64 token) override;

    // Local edits, as the program's own windows make them; each is a save with its own clock,
    // which they return.
    Hlc put(const LocalRecord &record);
    Hlc remove(const QString &id);
    // Entries of the change history still kept.
    size_t historySize() const { return m_history.size(); }
    const QMap<QString, LocalRecord> &records() const { return m_records; }
    qint64 token() const { return m_token; }
    // When set, read() fails (a store that did not load).
    void setUnreadable(bool unreadable) { m_unreadable = unreadable; }
    // Runs inside the next apply(), before it checks the token: a save that races a merge.
    void setBeforeApply(std::function<void()> hook) { m_beforeApply = std::move(hook); }

    // Every record with its rank, in id order: equal on devices that converged.
    QString canonicalDump() const;

private:
    QMap<QString, LocalRecord> m_records;
    struct Change
    {
        qint64 token = 0;
        QString id;
        QString field; // empty: inserted or deleted
        Hlc clock;
        bool deleted = false;
    };
    std::vector<Change> m_history;
    qint64 m_token = 0;
    HybridLogicalClock m_clock;
    std::function<qint64()> m_steadyClock;
    bool m_unreadable = false;
    std::function<void()> m_beforeApply;
};

} // namespace kestrova::sync
