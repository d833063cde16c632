#pragma once

#include "model/Snippet.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace kestrova {

class LiveQuery;
class ObjectContext;
class Pasteboard;

// The form's folder choice: the `order` of a folder, or one of these.
inline constexpr qint16 noFolder = -1;      // "None"
inline constexpr qint16 createNewFolder = -10; // "Create new folder..."

// What "Add Snippet" adds.
struct NewSnippet
{
    QString title;
    QString text;
    QString newFolder;
    qint16 selectedFolder = noFolder;
};

// Inserts the snippet (and, for createNewFolder, its folder first) into the context, placed by
// the library's order rules, without saving. items: the whole library sorted by `order`.
// "None": the snippet takes order 0 and every record moves up one. A folder of order k: the
// snippet takes k + 1 and every record from k + 1 on moves up one. A new folder: appended after
// the last record (order 1 in an empty library), the snippet right after it.
// When a new or shifted order would pass 32767, the library is first renumbered 0 … n − 1 in
// the same sequence (the chosen folder keeps being the chosen one), then the step is applied.
// Returns the new snippet.
SnippetPtr addNewSnippet(ObjectContext &context, const QList<SnippetPtr> &items, const NewSnippet &fields);

// The rules of the Add Snippet form.
class AddSnippetModel : public QObject
{
    Q_OBJECT
public:
    struct FolderChoice
    {
        QString text;
        int value;
        friend bool operator==(const FolderChoice &, const FolderChoice &) = default;
    };

    // items: the live query of the library sorted by `order`; pasteboard: read by the copy variant.
    AddSnippetModel(ObjectContext &context, LiveQuery &items, bool doCopy, Pasteboard *pasteboard,
                    std::function<void()> dismiss, QObject *parent = nullptr);

    NewSnippet fields;
    bool doCopy() const { return m_doCopy; }

    // The library's folders, in order.
    QList<SnippetPtr> folders() const;
    // "None", one entry per folder (its title, empty when missing), "Create new folder...".
    QList<FolderChoice> folderChoices() const;
    void setSelectedFolder(int value);
    bool showsNewFolderName() const { return fields.selectedFolder == createNewFolder; }

    // On coming on screen: the copy variant takes the clipboard's text (empty when none).
    void appear();
    void cancel();
    // Adds, saves (a failed save is ignored: the records stay in the context), dismisses.
    void add();

signals:
    void changed();
    void foldersChanged();

private:
    ObjectContext &m_context;
    QPointer<LiveQuery> m_items;
    bool m_doCopy;
    Pasteboard *m_pasteboard;
    std::function<void()> m_dismiss;
};

} // namespace kestrova
