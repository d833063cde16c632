#pragma once

#include "editor/EditorWindowModel.h"

#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolBar;
class QToolButton;

namespace kestrova {

class DraggingCell;
class DropFallback;
class ObjectContext;
class RecentlyDeletedView;
class SnippetDetailView;
class SnippetListView;

// The snippet editor: the whole content of the editor window ("kestrova"). Construct it with the
// shared view context and the window's dragging cell (owned by the application, which clears it
// from its own fallback drop target, see DropFallback) and put it into any window; it needs
// nothing else. Left: the search field and the library's list, which can't be hidden; right:
// the selected record's detail editor or the placeholder; above: "Add Snippet", "Add Folder"
// and, while something is selected, "Delete"; below the list, "Recently Deleted".
class EditorWindow : public QWidget
{
    Q_OBJECT
public:
    EditorWindow(ObjectContext &viewContext, DraggingCell &dragging, QWidget *parent = nullptr);
    ~EditorWindow() override;

    EditorWindowModel &model() { return m_model; }
    const EditorWindowModel &model() const { return m_model; }
    SnippetListView *list() const { return m_list; }
    QLineEdit *searchField() const { return m_search; }
    QAction *addSnippetAction() const { return m_addSnippet; }
    QAction *addFolderAction() const { return m_addFolder; }
    QAction *deleteAction() const { return m_delete; }
    QToolBar *toolBar() const { return m_toolBar; }
    QLabel *placeholder() const { return m_placeholder; }
    SnippetDetailView *detail() const { return m_detail; } // null while the placeholder shows
    // Below the list: opens the "Recently Deleted" window (null until first opened).
    QToolButton *recentlyDeletedButton() const { return m_recentlyDeletedButton; }
    RecentlyDeletedView *recentlyDeleted() const { return m_recentlyDeleted; }

    // Room for the list and a snippet's text when a window first shows the editor.
    QSize sizeHint() const override { return {760, 480}; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showSelection();
    void showRecentlyDeleted();

    ObjectContext &m_viewContext;
    EditorWindowModel m_model;
    QToolBar *m_toolBar = nullptr;
    QAction *m_addSnippet = nullptr;
    QAction *m_addFolder = nullptr;
    QAction *m_delete = nullptr;
    QLineEdit *m_search = nullptr;
    SnippetListView *m_list = nullptr;
    QStackedWidget *m_detailColumn = nullptr;
    QLabel *m_placeholder = nullptr;
    SnippetDetailView *m_detail = nullptr;
    DropFallback *m_columnFallback = nullptr;
    DropFallback *m_rootFallback = nullptr;
    QToolButton *m_recentlyDeletedButton = nullptr;
    RecentlyDeletedView *m_recentlyDeleted = nullptr;
};

} // namespace kestrova
