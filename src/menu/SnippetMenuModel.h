#pragma once

#include "menu/MenuControls.h"
#include "menu/SnippetTree.h"
#include "menu/SnippetMenuCache.h"
#include "model/SnippetNode.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

#include <optional>

namespace kestrova {

class LiveQuery;
class ObjectContext;
class Pasteboard;

// One row the snippet tree draws: a top-level node, or a member of an open folder.
struct SnippetMenuRow
{
    const SnippetNode *node = nullptr;
    bool member = false; // drawn inside its folder, indented
};

// The library as the paste menu shows it: a search and a shallow tree of folders and
// snippets, worked with the pointer or with the keys the menu root forwards through
// `controls`. Picking a snippet puts its content on the clipboard and emits doPaste().
// Nothing here changes a record. Built afresh for every opening of the popover.
class SnippetMenuModel : public QObject
{
    Q_OBJECT
public:
    // passedSearch: the character typed at the root, if any; it becomes the search when the
    // tree comes on screen. cache: the folded texts and tree to use; the model keeps its own
    // when none is given (a host that outlives the menu keeps one so they survive openings).
    SnippetMenuModel(MenuControls &controls, Pasteboard &pasteboard, std::optional<QString> passedSearch,
                     SnippetMenuCache *cache = nullptr, QObject *parent = nullptr);
    // The same, following the context's Snippet records through a live query (a store that
    // failed to load gives none).
    SnippetMenuModel(MenuControls &controls, ObjectContext &context, Pasteboard &pasteboard,
                     std::optional<QString> passedSearch, SnippetMenuCache *cache = nullptr, QObject *parent = nullptr);

    std::optional<QString> passedSearch() const { return m_passedSearch; }

    // Every Snippet record, folders included, sorted by `order`: the live query's current
    // result, given again after every change of it (texts included).
    void setItems(QList<SnippetPtr> items);
    const QList<SnippetPtr> &items() const { return m_library.items(); }

    QString searchText() const { return m_searchText; }
    // A change of the search rebuilds the tree and selects the first visible row.
    void setSearchText(const QString &text);
    bool doSearch() const { return m_doSearch; }

    const QList<SnippetNode> &tree() const { return m_tree; }
    // The nodes the keys move over, in order.
    QList<SnippetNode> visibleOrder() const;
    // The rows drawn: open folders (by `isOpen`) show their members under them.
    QList<SnippetMenuRow> rows() const;

    const std::optional<SnippetNode> &isSelected() const { return m_isSelected; }
    void setIsSelected(const std::optional<SnippetNode> &node);
    bool isSelectedNode(const SnippetNode &node) const { return m_isSelected && *m_isSelected == node; }

    const QList<SnippetNode> &openItemsList() const { return m_openItemsList; }
    bool isOpen(const SnippetNode &node) const { return m_isOpen.value(openKey(node)); }
    // Flips the open flag of the node's record id; an absent entry counts as closed.
    void toggleOpen(const SnippetNode &node);

    void moveUp();
    void moveDown();
    // Clipboard first, then doPaste(). Emitting doPaste() is the last thing it does, so the host
    // may close the menu from it (the model must then be deleted later, not at once).
    void paste(const SnippetNode &node);

    // The pointer entered a folder header or a snippet row.
    void pointerEntered(const SnippetNode &node);
    void folderClicked(const SnippetNode &node);
    void snippetClicked(const SnippetNode &node);
    // Return in the search field.
    void searchSubmitted();
    // The view came on screen (after the host has shown it).
    void cameOnScreen();

signals:
    void treeChanged();
    void searchTextChanged();
    void isSelectedChanged();
    void openChanged();
    void doPaste();

private:
    static QUuid openKey(const SnippetNode &node) { return node.id().value_or(QUuid()); }
    void rebuild();
    void keepOpenFoldersCurrent();
    void selectFirst();
    void onControlsChanged();
    qsizetype selectedIndex(const QList<const SnippetNode *> &order) const;
    QList<const SnippetNode *> order() const;

    MenuControls &m_controls;
    Pasteboard &m_pasteboard;
    std::optional<QString> m_passedSearch;
    SnippetMenuCache m_ownCache;
    SnippetMenuCache &m_cache;
    quint64 m_searchGeneration = 0; // of the search's last update with m_library's records
    SnippetLibrary m_library;
    QString m_searchText;
    bool m_doSearch = false;
    QList<SnippetNode> m_tree;
    std::optional<SnippetNode> m_isSelected;
    QList<SnippetNode> m_openItemsList;
    QHash<QUuid, bool> m_isOpen;
};

} // namespace kestrova
