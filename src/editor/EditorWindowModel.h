#pragma once

#include "editor/LibraryOrder.h"
#include "model/SnippetNode.h"
#include "model/SnippetSearch.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <map>
#include <memory>
#include <optional>
#include <set>

namespace kestrova {

class DraggingCell;
class ObjectContext;
class LiveQuery;

// A row of the list, by place in `snips`: a top-level node, or member `child` of folder `top`.
struct RowRef
{
    int top = -1;
    int child = -1;

    bool isChild() const { return child >= 0; }
    friend bool operator==(const RowRef &, const RowRef &) = default;
};

// The text a row drag hands to the desktop, and the serial that tells our own drops apart from
// text dragged in from other applications.
struct RowDrag
{
    QString text;
    quint64 serial = 0;
};

// The rules of the snippet editor's window: the library as a tree of folders (`snips`), the
// search, the selection, the toolbar commands, folders opening and closing, and reordering by
// drag and drop. Every read and write goes through the view context; `items` is the live
// library in stored order, `snips` the tree built from it: at fixed moments (on screen, search
// change, successful save, a drop outside the rows) and whenever the library's records, their
// order or their folders change in the store.
class EditorWindowModel : public QObject
{
    Q_OBJECT
public:
    using Selection = std::optional<std::optional<QUuid>>;

    EditorWindowModel(ObjectContext &viewContext, DraggingCell &dragging, QObject *parent = nullptr);
    ~EditorWindowModel() override;

    // The live library in stored order.
    QList<SnippetPtr> items() const;
    const QList<SnippetNode> &snips() const { return m_snips; }
    const SnippetNode *node(RowRef row) const;

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    bool doSearch() const { return m_doSearch; }

    const Selection &selectedItem() const { return m_selectedItem; }
    void setSelectedItem(const Selection &selection);
    bool isSelected(const Snippet &record) const;
    // The live record the selection names, or null (the detail column then shows the placeholder).
    SnippetPtr selectedRecord() const;

    void comeOnScreen() { rebuild(); }
    void clickRow(RowRef row);
    void setFolderExpanded(int top, bool expanded);
    void addSnippet();
    void addFolder();
    void deleteSelected();
    // Saves the view context; on success rebuilds `snips`. A failure leaves everything unsaved.
    bool save();

    // Drag and drop.
    RowDrag startDrag(RowRef row);
    void setTarget(RowRef row, bool lowerZone, bool hovering);
    bool dropBelow() const { return m_dropBelow; }
    bool showsDropLine(RowRef row, bool bottom) const;
    const std::set<int> &moveIndexes() const { return m_moveIndexes; }
    // A drop on a row's zone; `serial` is what the dropped data carries (none for foreign text).
    // Returns whether the drop was accepted.
    bool drop(RowRef row, bool lowerZone, std::optional<quint64> serial);
    // A drop on the list or the detail column outside every row: never accepted.
    void dropOutsideRows();
    void moveRecords(const std::set<int> &positions, int destination);

signals:
    void snipsChanged();     // rebuilt: rows may have come, gone or moved
    void rowsChanged();      // same rows, new look (selection, open state, drop lines)
    void selectionChanged();
    void itemsChanged();     // the live library changed (titles, contents, records)

private:
    void rebuild();
    void followStore();
    QList<SnippetNode> builtTree();
    const QList<RecordPtr> &library() const;
    std::optional<int> positionOf(const Snippet *record) const;
    SnippetPtr firstWithId(const std::optional<QUuid> &id) const;
    bool isOwnDrop(std::optional<quint64> serial) const;

    ObjectContext &m_viewContext;
    std::unique_ptr<LiveQuery> m_items;
    QString m_searchText;
    Selection m_selectedItem;
    bool m_doSearch = false;
    QList<SnippetNode> m_snips;
    bool m_doDelete = false;
    DraggingCell &m_dragging;
    std::map<std::optional<QUuid>, bool> m_target;
    bool m_dropBelow = false;
    std::set<int> m_moveIndexes;
    quint64 m_dragSerial = 0;
    SnippetSearch m_search;
    bool m_searchStale = true; // a record changed since m_search last read them
};

} // namespace kestrova
