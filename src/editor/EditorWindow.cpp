#include "editor/EditorWindow.h"

#include "editor/DraggingCell.h"
#include "editor/DropFallback.h"
#include "editor/RecentlyDeletedView.h"
#include "editor/SnippetDetailView.h"
#include "editor/SnippetListView.h"
#include "editor/ToolbarIcons.h"

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrova {

namespace {

QAction *toolAction(QToolBar *bar, const QIcon &icon, const QString &label)
{
    QAction *action = bar->addAction(icon, label);
    action->setToolTip(label);
    return action;
}

} // namespace

EditorWindow::EditorWindow(ObjectContext &viewContext, DraggingCell &dragging, QWidget *parent)
    : QWidget(parent)
    , m_viewContext(viewContext)
    , m_model(viewContext, dragging)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_toolBar = new QToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_addSnippet = toolAction(m_toolBar, addSnippetIcon(), QStringLiteral("Add Snippet"));
    m_addFolder = toolAction(m_toolBar, addFolderIcon(), QStringLiteral("Add Folder"));
    m_delete = toolAction(m_toolBar, deleteIcon(), QStringLiteral("Delete"));
    m_delete->setVisible(false);
    layout->addWidget(m_toolBar);
    connect(m_addSnippet, &QAction::triggered, &m_model, &EditorWindowModel::addSnippet);
    connect(m_addFolder, &QAction::triggered, &m_model, &EditorWindowModel::addFolder);
    connect(m_delete, &QAction::triggered, &m_model, &EditorWindowModel::deleteSelected);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false); // the list column always stays visible
    layout->addWidget(splitter, 1);

    auto *listColumn = new QWidget(splitter);
    listColumn->setMinimumWidth(215);
    auto *listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(6, 6, 0, 0);
    m_search = new QLineEdit(listColumn);
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setClearButtonEnabled(true);
    listLayout->addWidget(m_search);
    m_list = new SnippetListView(m_model, listColumn);
    listLayout->addWidget(m_list, 1);
    m_recentlyDeletedButton = new QToolButton(listColumn);
    m_recentlyDeletedButton->setText(QStringLiteral("Recently Deleted"));
    m_recentlyDeletedButton->setIcon(QIcon::fromTheme(QStringLiteral("user-trash")));
    m_recentlyDeletedButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_recentlyDeletedButton->setAutoRaise(true);
    m_recentlyDeletedButton->setFocusPolicy(Qt::NoFocus); // out of the Tab chain, as the toolbar's buttons
    listLayout->addWidget(m_recentlyDeletedButton, 0, Qt::AlignLeft);
    connect(m_recentlyDeletedButton, &QToolButton::clicked, this, &EditorWindow::showRecentlyDeleted);
    connect(m_search, &QLineEdit::textChanged, &m_model, &EditorWindowModel::setSearchText);
    connect(m_list, &SnippetListView::editRequested, this, [this] {
        if (!m_detail)
            return;
        if (m_detail->contentField())
            m_detail->contentField()->setFocus(Qt::OtherFocusReason);
        else
            m_detail->titleField()->setFocus(Qt::OtherFocusReason);
    });

    m_detailColumn = new QStackedWidget(splitter);
    m_placeholder = new QLabel(QStringLiteral("<-- Select a Snippet. Press + to create a new Snippet"), m_detailColumn);
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_detailColumn->addWidget(m_placeholder);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({215, 485});

    m_columnFallback = new DropFallback([this] { m_model.dropOutsideRows(); }, this);
    m_columnFallback->watch(m_list);
    m_columnFallback->watch(m_detailColumn);
    m_rootFallback = new DropFallback([&dragging] { dragging.clear(); }, this);
    m_rootFallback->watch(this);

    connect(&m_model, &EditorWindowModel::selectionChanged, this, &EditorWindow::showSelection);
    connect(&m_model, &EditorWindowModel::itemsChanged, this, &EditorWindow::showSelection);
}

EditorWindow::~EditorWindow() = default;

void EditorWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model.comeOnScreen();
}

void EditorWindow::showRecentlyDeleted()
{
    if (!m_recentlyDeleted)
        m_recentlyDeleted = new RecentlyDeletedView(m_viewContext, this);
    m_recentlyDeleted->show();
    m_recentlyDeleted->raise();
    m_recentlyDeleted->activateWindow();
}

void EditorWindow::showSelection()
{
    m_delete->setVisible(m_model.selectedItem().has_value());
    // While the shown record lives on under the selected id (every keystroke) there is nothing to look up.
    if (m_detail && !m_detail->model().snippet()->isDeleted() && m_model.isSelected(*m_detail->model().snippet())) {
        m_detail->refresh();
        return;
    }
    const SnippetPtr record = m_model.selectedRecord();
    if (m_detail && m_detail->model().snippet() == record) {
        m_detail->refresh();
        return;
    }
    if (m_detail) {
        m_detailColumn->removeWidget(m_detail);
        m_detail->deleteLater();
        m_detail = nullptr;
    }
    if (!record) {
        m_detailColumn->setCurrentWidget(m_placeholder);
        return;
    }
    m_detail = new SnippetDetailView(m_viewContext, record, m_detailColumn);
    m_columnFallback->watch(m_detail->titleField());
    if (m_detail->contentField())
        m_columnFallback->watch(m_detail->contentField()->viewport());
    m_detailColumn->addWidget(m_detail);
    m_detailColumn->setCurrentWidget(m_detail);
}

} // namespace kestrova
