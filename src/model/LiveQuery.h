#pragma once

#include "model/Clip.h"
#include "model/Entity.h"
#include "model/Record.h"
#include "model/Snippet.h"
#include "model/StoreError.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

namespace kestrova {

class ObjectContext;

// All records of one entity in a context, in the entity's sort order, current at every read:
// after local inserts, removals and attribute changes (saved or not) and after merges.
// changed() is emitted once from the event loop after one or more changes, so a burst of
// changes (a renumbering, a merge) costs one rebuild in whoever listens.
class LiveQuery : public QObject
{
    Q_OBJECT
public:
    LiveQuery(ObjectContext &context, Entity entity, QObject *parent = nullptr);

    Entity entity() const { return m_entity; }
    const QList<RecordPtr> &records() const;
    QList<SnippetPtr> snippets() const; // entity Snippet
    QList<ClipPtr> clips() const;       // entity Clip
    // Why the last read failed (its store did not load); records() is then empty.
    std::optional<StoreError> error() const;

signals:
    void changed();

private:
    void contextChanged(Entity entity);
    void refresh() const;

    QPointer<ObjectContext> m_context;
    Entity m_entity;
    mutable QList<RecordPtr> m_records;
    mutable std::optional<StoreError> m_error;
    mutable bool m_stale = true;
    bool m_notifyPending = false;
};

} // namespace kestrova
