#pragma once

#include "model/StoreError.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

namespace kestrova {

class ObjectContext;

// The rules of the editor's "Recently Deleted" list: the snippets and folders deleted in the
// last 30 days (in the editor, on the command line or by sync), newest first, always current,
// and putting chosen ones back where they were.
class RecentlyDeletedModel : public QObject
{
    Q_OBJECT
public:
    struct Entry
    {
        QUuid id;
        QString name; // as the library's rows show it, beside a folder icon for a folder
        bool folder = false;
        QDateTime deletedAt;
    };

    explicit RecentlyDeletedModel(ObjectContext &viewContext, QObject *parent = nullptr);

    const QList<Entry> &entries() const { return m_entries; }
    // Why the list could not be read, or nothing.
    const std::optional<StoreError> &error() const { return m_error; }
    // Puts the entries at these rows back into the library and saves.
    SaveError restore(const QList<int> &rows);

signals:
    void entriesChanged();

private:
    void reload();

    ObjectContext &m_viewContext;
    QList<Entry> m_entries;
    std::optional<StoreError> m_error;
};

} // namespace kestrova
