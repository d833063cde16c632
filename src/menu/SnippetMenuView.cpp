#include "menu/SnippetMenuView.h"

#include "menu/ClipRowText.h"
#include "model/DisplayName.h"
#include "platform/FolderIcon.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrova {

namespace {

enum SnippetRowRole {
    FolderRole = Qt::UserRole + 1, // bool
    OpenRole,                      // bool: a folder row whose folder is open
    MemberRole,                    // bool: a member drawn inside its open folder
    SelectedRole,                  // bool: the row's node is the selected node
};

constexpr int rowMargin = 7;
constexpr int memberIndent = 10;
constexpr int searchHeight = 20;

int rowHeight(const QFontMetrics &metrics)
{
    return metrics.height() + 2 * rowMargin;
}

// Draws a folder row (chevron, folder icon, name) or a snippet row (name), on the accent colour
// while selected; members are indented.
class SnippetRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = index.data(SelectedRole).toBool();
        QRect area = option.rect.adjusted(rowMargin, 0, -rowMargin, 0);
        if (index.data(MemberRole).toBool())
            area.setLeft(area.left() + memberIndent);
        painter->save();
        if (selected)
            painter->fillRect(option.rect, option.palette.highlight());
        const QColor ink = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        if (index.data(FolderRole).toBool()) {
            const int size = option.fontMetrics.height() * 2 / 3;
            QStyleOption arrow;
            arrow.rect = QRect(area.left(), area.center().y() - size / 2, size, size);
            arrow.palette = option.palette;
            arrow.palette.setColor(QPalette::ButtonText, ink);
            arrow.palette.setColor(QPalette::WindowText, ink);
            arrow.state = QStyle::State_Enabled;
            const auto chevron = index.data(OpenRole).toBool() ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowRight;
            QApplication::style()->drawPrimitive(chevron, &arrow, painter);
            area.setLeft(area.left() + size + option.fontMetrics.averageCharWidth());
            const int iconSize = option.fontMetrics.height();
            const QRect icon(area.left(), area.center().y() - iconSize / 2, iconSize, iconSize);
            index.data(Qt::DecorationRole).value<QIcon>().paint(painter, icon);
            area.setLeft(icon.right() + 1 + option.fontMetrics.averageCharWidth());
        }
        painter->setPen(ink);
        const QString name = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, area.width());
        painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, name);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {SnippetMenuView::minimumWidth, rowHeight(option.fontMetrics)};
    }
};

} // namespace

// The drawn rows of a SnippetMenuModel as an item model for a lazily drawing list view.
class SnippetRowList : public QAbstractListModel
{
public:
    explicit SnippetRowList(const SnippetMenuModel &model, QObject *parent)
        : QAbstractListModel(parent)
        , m_model(model)
        , m_rows(model.rows())
    {
    }

    void reload()
    {
        beginResetModel();
        m_rows = m_model.rows();
        endResetModel();
    }

    void selectionMoved() { emit dataChanged(index(0), index(rowCount() - 1), {SelectedRole}); }

    const SnippetNode &node(int row) const { return *m_rows.at(row).node; }

    // The first row showing the selected node, or -1.
    int selectedRow() const
    {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (m_model.isSelectedNode(*m_rows.at(i).node))
                return i;
        }
        return -1;
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const SnippetMenuRow &row = m_rows.at(index.row());
        const Snippet &record = *row.node->snippet;
        switch (role) {
        case Qt::DisplayRole:
            return displayNameBesideIcon(record);
        case Qt::DecorationRole:
            if (!record.isFolder())
                return {};
            if (m_folderIcon.isNull()) // looked up at the first folder, not for a list without one
                m_folderIcon = folderIcon();
            return m_folderIcon;
        case Qt::ToolTipRole:
            return record.isFolder() ? QVariant() : tooltipText(record.content().value_or(QString()));
        case FolderRole:
            return bool(row.node->list);
        case OpenRole:
            return m_model.isOpen(*row.node);
        case MemberRole:
            return row.member;
        case SelectedRole:
            return m_model.isSelectedNode(*row.node);
        default:
            return {};
        }
    }

private:
    const SnippetMenuModel &m_model;
    QList<SnippetMenuRow> m_rows;
    mutable QIcon m_folderIcon;
};

SnippetMenuView::SnippetMenuView(MenuControls &controls, ObjectContext &context, Pasteboard &pasteboard,
                                 std::optional<QString> passedSearch, SnippetMenuCache *cache, QWidget *parent)
    : QWidget(parent)
    , m_model(controls, context, pasteboard, std::move(passedSearch), cache, this)
    , m_search(new QLineEdit(this))
    , m_list(new QListView(this))
    , m_rows(new SnippetRowList(m_model, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setAlignment(Qt::AlignCenter);
    m_search->setFixedHeight(searchHeight);
    m_search->setFocusPolicy(Qt::ClickFocus); // the menu root keeps the keys until a click
    m_search->installEventFilter(this);
    auto *searchBox = new QVBoxLayout;
    searchBox->setContentsMargins(rowMargin, rowMargin, rowMargin, rowMargin);
    searchBox->addWidget(m_search);
    layout->addLayout(searchBox);

    m_list->setModel(m_rows);
    m_list->setItemDelegate(new SnippetRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setMouseTracking(true);
    layout->addWidget(m_list);

    connect(m_search, &QLineEdit::textEdited, &m_model, &SnippetMenuModel::setSearchText);
    connect(&m_model, &SnippetMenuModel::searchTextChanged, this, &SnippetMenuView::showSearchText);
    connect(&m_model, &SnippetMenuModel::treeChanged, m_rows, &SnippetRowList::reload);
    connect(&m_model, &SnippetMenuModel::openChanged, m_rows, &SnippetRowList::reload);
    connect(&m_model, &SnippetMenuModel::isSelectedChanged, this, &SnippetMenuView::followSelection);
    connect(&m_model, &SnippetMenuModel::doPaste, this, &SnippetMenuView::doPaste);
    connect(m_list, &QListView::entered, this,
            [this](const QModelIndex &index) { m_model.pointerEntered(m_rows->node(index.row())); });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        const SnippetNode node = m_rows->node(index.row());
        if (node.list)
            m_model.folderClicked(node);
        else
            m_model.snippetClicked(node);
    });
    // Through the list, so that a host placing us by hand also hears of it (a layout request).
    connect(m_rows, &QAbstractItemModel::modelReset, m_list, [this] {
        showListWhenItHasRows();
        m_list->updateGeometry();
    });
    showListWhenItHasRows();
}

// Without rows (an empty library, a search without a match) the view is the search field alone:
// an empty list would still claim its minimum height, over the field.
void SnippetMenuView::showListWhenItHasRows()
{
    const bool hasRows = m_rows->rowCount() > 0;
    if (m_list->isVisibleTo(this) != hasRows)
        m_list->setVisible(hasRows);
    if (!hasRows)
        updateGeometry();
}

SnippetMenuView::~SnippetMenuView() = default;

QSize SnippetMenuView::sizeHint() const
{
    const int rows = m_rows->rowCount() * rowHeight(fontMetrics());
    return {minimumWidth, std::min(maximumHeight, searchHeight + 2 * rowMargin + rows)};
}

void SnippetMenuView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    const bool typed = m_model.searchText().isEmpty() && m_model.passedSearch();
    m_model.cameOnScreen();
    // A character typed at the root opened the tree: let the next ones go on into the search.
    // After the host has finished showing us (it may take the focus back first).
    if (typed)
        QTimer::singleShot(0, m_search, [search = m_search] {
            search->setFocus(Qt::OtherFocusReason);
            search->end(false);
        });
}

// Return in the search field is the field's submission; it doesn't go on to the menu root,
// which would take it for a second Return. Space is the menu's select key there too, as
// everywhere in the menu, never a search character.
bool SnippetMenuView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_search || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool submit = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool space = key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier;
    if (!submit && !space)
        return QWidget::eventFilter(watched, event);
    m_model.searchSubmitted();
    return true;
}

void SnippetMenuView::showSearchText()
{
    if (m_search->text() != m_model.searchText())
        m_search->setText(m_model.searchText());
}

void SnippetMenuView::followSelection()
{
    m_rows->selectionMoved();
    const int row = m_rows->selectedRow();
    if (row >= 0)
        m_list->scrollTo(m_rows->index(row));
}

} // namespace kestrova
