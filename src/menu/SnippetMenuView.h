#pragma once

#include "menu/SnippetMenuModel.h"

#include <QWidget>

#include <optional>

class QLineEdit;
class QListView;

namespace kestrova {

class ObjectContext;
class SnippetRowList;

// The snippet library in the paste menu's popover: the "Search" field above a list of folder
// rows (with a chevron, open ones followed by their members) and snippet rows (tooltip: the
// content). Rows are drawn lazily, so a library of any size opens at once. Hovering a row
// selects it, a click opens or closes a folder or pastes a snippet; the menu root's keys
// arrive through `controls`. Works in any window; the menu root hosts it in its popover.
class SnippetMenuView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int minimumWidth = 300;
    static constexpr int maximumHeight = 400;

    // cache: folded texts and tree that outlive the menu (see SnippetMenuModel), or none.
    SnippetMenuView(MenuControls &controls, ObjectContext &context, Pasteboard &pasteboard,
                    std::optional<QString> passedSearch, SnippetMenuCache *cache = nullptr, QWidget *parent = nullptr);
    ~SnippetMenuView() override;

    SnippetMenuModel &model() { return m_model; }
    QLineEdit *searchField() const { return m_search; }
    QListView *list() const { return m_list; }

    QSize sizeHint() const override;

signals:
    // The chosen snippet is on the clipboard: the host starts the paste hand-off.
    void doPaste();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showSearchText();
    void followSelection();
    void showListWhenItHasRows();

    SnippetMenuModel m_model;
    QLineEdit *m_search;
    QListView *m_list;
    SnippetRowList *m_rows;
};

} // namespace kestrova
