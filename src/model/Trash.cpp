#include "model/Trash.h"

#include <QHash>

#include <algorithm>

namespace kestrova {

namespace {

// The records with these ids, each taken once; fails on the first id that has none.
Result<QList<SnippetPtr>> picked(QHash<QUuid, SnippetPtr> byId, const QList<QUuid> &ids, const QString &missing)
{
    QList<SnippetPtr> found;
    for (const QUuid &id : ids) {
        SnippetPtr record = byId.take(id);
        if (!record)
            return StoreError{missing.arg(id.toString(QUuid::WithoutBraces))};
        found.append(std::move(record));
    }
    return found;
}

} // namespace

SaveError restoreFromTrash(ObjectContext &context, const QList<QUuid> &ids)
{
    auto trash = context.fetchTrash();
    if (!trash)
        return trash.error();
    auto library = context.fetchSnippets();
    if (!library)
        return library.error();
    QHash<QUuid, SnippetPtr> trashed;
    for (const ObjectContext::TrashedSnippet &entry : std::as_const(trash.value()))
        trashed.insert(*entry.snippet->id(), entry.snippet);
    auto chosen = picked(trashed, ids, QStringLiteral("no recently deleted snippet or folder has the id %1"));
    if (!chosen)
        return chosen.error();
    QList<SnippetPtr> restored = std::move(chosen).value();
    // An old order is the place the record had when the library was numbered 0 … n − 1, as
    // it is after most changes; a deletion alone leaves a gap, and then fewer records come
    // before it. Lowest first, each lands where it was among those already back.
    std::stable_sort(restored.begin(), restored.end(),
                     [](const SnippetPtr &a, const SnippetPtr &b) { return a->orderValue() < b->orderValue(); });
    QList<SnippetPtr> order = library.value();
    for (const SnippetPtr &old : std::as_const(restored)) {
        const SnippetPtr record = context.insertSnippet();
        for (int a = 0; a < attributeCount(Entity::Snippet); ++a)
            record->setValue(a, old->value(a));
        const qsizetype before = std::count_if(order.cbegin(), order.cend(), [&](const SnippetPtr &live) {
            return live->orderValue() < old->orderValue();
        });
        order.insert(std::clamp<qsizetype>(std::min<qsizetype>(old->orderValue(), before), 0, order.size()), record);
    }
    for (qsizetype k = 0; k < order.size(); ++k)
        order[k]->setOrder(int(k));
    return context.save();
}

SaveError deleteSnippets(ObjectContext &context, const QList<QUuid> &ids)
{
    auto library = context.fetchSnippets();
    if (!library)
        return library.error();
    QHash<QUuid, SnippetPtr> byId;
    for (const SnippetPtr &snippet : std::as_const(library.value())) {
        if (snippet->id())
            byId.insert(*snippet->id(), snippet);
    }
    auto doomed = picked(byId, ids, QStringLiteral("no snippet or folder has the id %1"));
    if (!doomed)
        return doomed.error();
    for (const SnippetPtr &snippet : std::as_const(doomed.value()))
        context.remove(snippet);
    return context.save();
}

} // namespace kestrova
