#pragma once

#include "model/ChangeHistory.h"
#include "model/ChangeSet.h"
#include "model/Clip.h"
#include "model/Entity.h"
#include "model/Record.h"
#include "model/Snippet.h"
#include "model/StoreError.h"
#include "model/StoreFile.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <array>
#include <memory>
#include <optional>

namespace kestrova {

class PersistenceController;


// A scratch pad of records over the two store files, with an identity map: each stored record
// is one object per context, and every record of an entity is held in memory once the entity
// is first used (the library and the history are thousands of records, not millions).
//
// A context is used only on its own thread: the view context on the main thread, a background
// context inside its task. Contexts come from PersistenceController.
//
// Changes (insert, remove, setters) stay in memory until save(), which writes only what changed,
// in one SQLite transaction per touched store file, together with its change history. A failed
// save writes nothing and leaves every record as the caller left it.
class ObjectContext : public QObject
{
    Q_OBJECT
public:
    ~ObjectContext() override;

    // A new record of the entity in this context: every optional absent, numbers and flags 0/false.
    SnippetPtr insertSnippet();
    ClipPtr insertClip();
    RecordPtr insert(Entity entity);

    // Removes a record of this context; the deletion is written by the next save().
    void remove(const RecordPtr &record);

    // All records of the entity, unsaved inserts included and unsaved removals excluded, in the
    // entity's sort order (SortOrder.h). Fails when the entity's store did not load.
    Result<QList<RecordPtr>> fetch(Entity entity);
    Result<QList<SnippetPtr>> fetchSnippets();
    Result<QList<ClipPtr>> fetchClips();
    // The same by entity name, "Snippet" or "Clip"; an unknown name is an error.
    Result<QList<RecordPtr>> fetch(const QString &entityName);
    // Number of records fetch() would return, without reading them from the file when the
    // entity is not in memory yet.
    Result<qsizetype> count(Entity entity);

    // Snippets deleted in the last 30 days, by this context or any other (sync included), newest
    // deletion first: detached records holding their values as they were when deleted.
    struct TrashedSnippet
    {
        SnippetPtr snippet;
        QDateTime deletedAt;
    };
    Result<QList<TrashedSnippet>> fetchTrash();

    // Brings a private context's records of the entity up to what its store file holds, from
    // the change history after it last read or saved them (loads them if it never did). Fails,
    // changing nothing, with unsaved changes, when that history is no longer kept or holds
    // more than a few thousand entries: then a new context reads everything as cheaply.
    SaveError refresh(Entity entity);

    bool hasChanges() const;
    // Writes the pending changes. On failure nothing is written and the context keeps them.
    // Values outside a 16-bit attribute's range and stores that failed to load are errors.
    SaveError save();
    // The same, unless the entity's store file has history after `token` (someone saved since
    // the caller read it): then nothing is written and the result is false. For the mirror,
    // which must never write a merge over an edit it has not seen.
    Result<bool> saveIfUnchangedSince(Entity entity, qint64 token);

    // Applies what another context saved: inserts, deletions, and per attribute the newer
    // stored value unless this context has an unsaved value for that attribute (in-memory wins).
    void merge(const ChangeSet &changes);

    // The change history of the entity's store file after `token` (see ChangeHistory.h), at
    // most `limit` entries, oldest first.
    Result<QList<HistoryEntry>> changesSince(Entity entity, qint64 token, int limit = 10000);

    // Gives back what the open store files keep cached of what was read (a library read whole
    // at the start leaves the file's pages in it); they are read again as needed.
    void releaseMemory();

    PersistenceController &persistenceController() const { return m_controller; }

signals:
    // A record of the entity was inserted, removed or changed here, locally or by a merge.
    // Emitted at once for every change; LiveQuery coalesces.
    void objectsChanged(kestrova::Entity entity);

private:
    friend class PersistenceController;
    friend class Record;

    struct EntityState
    {
        bool loaded = false;
        // The records are held once: the stored ones by row (those whose deletion is unsaved
        // too), the unsaved inserts beside them.
        QHash<qint64, RecordPtr> byKey;
        QHash<Record *, RecordPtr> inserted;
        QSet<Record *> removed;              // stored records whose deletion is unsaved
        QSet<Record *> changed;              // stored records with unsaved attribute changes
        qint64 seenToken = 0;                // the file's history token the records are current at
        QList<RecordPtr> sorted;             // the live records in the order of the last fetch; empty
                                             // once one was inserted or removed since
        std::unique_ptr<StoreFile> file;
    };

    explicit ObjectContext(PersistenceController &controller, QObject *parent = nullptr);

    EntityState &state(Entity entity) { return m_states[std::size_t(entity)]; }
    const EntityState &state(Entity entity) const { return m_states[std::size_t(entity)]; }
    Result<StoreFile *> file(Entity entity);
    SaveError load(Entity entity);
    RecordPtr adopt(Entity entity, RecordPtr record);
    Record *stored(Entity entity, qint64 key) const;
    void recordDidChange(Record &record);
    // Values outside a 16-bit attribute's range, checked for what the save writes.
    static SaveError validate(Entity entity, const Record &record);
    struct Written
    {
        ChangeSet changes;
        QList<Record *> records; // the record of each change
        qint64 tokenBefore = 0;  // the history token before the write, and after it
        qint64 token = 0;
    };
    SaveError write(Entity entity, qint64 clock, Written &written);
    struct Condition
    {
        Entity entity;
        qint64 token;
    };
    SaveError saveChanges(const std::optional<Condition> &condition, bool &stale);
    void markSaved(Entity entity, const Written &written);
    bool mergeOne(const RecordChange &change);
    bool forget(Entity entity, qint64 key); // a stored record deleted elsewhere; true if it was live
    void adoptStored(Entity entity, const RecordPtr &record, qint64 key, qint64 version);

    static constexpr int refreshLimit = 4096;

    PersistenceController &m_controller;
    std::array<EntityState, 2> m_states;
    quint64 m_nextSerial = 1;
};

} // namespace kestrova
