#include "editor/RecentlyDeletedModel.h"

#include "model/DisplayName.h"
#include "model/PersistenceController.h"
#include "model/Trash.h"

namespace kestrova {

RecentlyDeletedModel::RecentlyDeletedModel(ObjectContext &viewContext, QObject *parent)
    : QObject(parent)
    , m_viewContext(viewContext)
{
    connect(&viewContext.persistenceController(), &PersistenceController::storeDidSave, this, [this](Entity entity) {
        if (entity == Entity::Snippet)
            reload();
    });
    reload();
}

void RecentlyDeletedModel::reload()
{
    auto trash = m_viewContext.fetchTrash();
    m_entries.clear();
    m_error.reset();
    if (!trash)
        m_error = trash.error();
    for (const ObjectContext::TrashedSnippet &entry : trash.valueOr({}))
        m_entries.append({*entry.snippet->id(), displayNameBesideIcon(*entry.snippet), entry.snippet->isFolder(),
                          entry.deletedAt});
    emit entriesChanged();
}

SaveError RecentlyDeletedModel::restore(const QList<int> &rows)
{
    QList<QUuid> ids;
    for (const int row : rows) {
        if (row >= 0 && row < m_entries.size())
            ids.append(m_entries.at(row).id);
    }
    if (ids.isEmpty())
        return std::nullopt;
    return restoreFromTrash(m_viewContext, ids); // the save reloads the list
}

} // namespace kestrova
