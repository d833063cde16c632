#include "editor/SnippetListView.h"

#include "editor/RowDragData.h"
#include "editor/SnippetTreeItemModel.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace kestrova {

namespace {

// Draws a row and, while a drag hovers one of its zones, the dashed line at that edge.
class RowDelegate : public QStyledItemDelegate
{
public:
    explicit RowDelegate(EditorWindowModel &model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const RowRef row = SnippetTreeItemModel::rowOf(index);
        const bool top = m_model.showsDropLine(row, false);
        const bool bottom = m_model.showsDropLine(row, true);
        if (!top && !bottom)
            return;
        QPen pen(option.palette.color(QPalette::WindowText), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setDashPattern({4, 4});
        pen.setDashOffset(0);
        pen.setMiterLimit(10);
        painter->save();
        painter->setPen(pen);
        const QRect &r = option.rect;
        const int y = top ? r.top() : r.bottom();
        painter->drawLine(r.left(), y, r.right(), y);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Room for the two drop zones a hand can hit.
        size.setHeight(std::max(size.height(), 24));
        return size;
    }

private:
    EditorWindowModel &m_model;
};

} // namespace

SnippetListView::SnippetListView(EditorWindowModel &model, QWidget *parent)
    : QTreeView(parent)
    , m_model(model)
    , m_items(new SnippetTreeItemModel(model, this))
{
    setModel(m_items);
    setItemDelegate(new RowDelegate(model, this));
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setExpandsOnDoubleClick(false);
    setDragEnabled(false); // drags start here, from the model's rules
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setFrameShape(QFrame::NoFrame);

    connect(&model, &EditorWindowModel::snipsChanged, this, [this] {
        syncExpansion();
        followSelection();
    });
    connect(&model, &EditorWindowModel::selectionChanged, this, &SnippetListView::followSelection);
    connect(&model, &EditorWindowModel::rowsChanged, this, [this] {
        syncExpansion();
        viewport()->update();
    });
    connect(&model, &EditorWindowModel::itemsChanged, viewport(), qOverload<>(&QWidget::update));
    connect(this, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        m_model.clickRow(SnippetTreeItemModel::rowOf(index));
    });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) { folderToggled(index, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) { folderToggled(index, false); });
}

std::pair<RowRef, bool> SnippetListView::zoneAt(QPoint viewportPoint) const
{
    const QModelIndex index = indexAt(viewportPoint);
    if (!index.isValid())
        return {RowRef{}, false};
    const QRect rect = visualRect(index);
    return {SnippetTreeItemModel::rowOf(index), viewportPoint.y() >= rect.top() + rect.height() / 2};
}

void SnippetListView::folderToggled(const QModelIndex &index, bool expanded)
{
    if (m_syncing)
        return;
    // The save that follows rebuilds the rows; let the tree finish its own toggle first.
    const int top = SnippetTreeItemModel::rowOf(index).top;
    QMetaObject::invokeMethod(
        this, [this, top, expanded] { m_model.setFolderExpanded(top, expanded); }, Qt::QueuedConnection);
}

void SnippetListView::syncExpansion()
{
    m_syncing = true;
    const QList<SnippetNode> &snips = m_model.snips();
    for (int top = 0; top < snips.size(); ++top) {
        if (!snips[top].list)
            continue;
        const QModelIndex index = m_items->indexOf(RowRef{top, -1});
        if (isExpanded(index) != snips[top].expanded)
            setExpanded(index, snips[top].expanded);
    }
    m_syncing = false;
}

// The keyboard's place is the selected row, also after the rows were rebuilt.
void SnippetListView::followSelection()
{
    const QList<SnippetNode> &snips = m_model.snips();
    const auto place = [this](RowRef row) {
        selectionModel()->setCurrentIndex(m_items->indexOf(row), QItemSelectionModel::NoUpdate);
    };
    for (int top = 0; top < snips.size(); ++top) {
        if (m_model.isSelected(*snips[top].snippet))
            return place(RowRef{top, -1});
        if (!snips[top].list || !snips[top].expanded)
            continue;
        for (int child = 0; child < snips[top].list->size(); ++child)
            if (m_model.isSelected(*(*snips[top].list)[child].snippet))
                return place(RowRef{top, child});
    }
}

// The detail editor follows; the keys stay here (a detail editor coming on screen takes the
// focus, as it should after a click or an added snippet).
void SnippetListView::selectCurrent()
{
    const SnippetNode *current = m_model.node(SnippetTreeItemModel::rowOf(currentIndex()));
    if (!current)
        return;
    const bool focused = hasFocus();
    m_model.setSelectedItem(current->snippet->id());
    if (focused)
        setFocus(Qt::OtherFocusReason);
}

void SnippetListView::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QTreeView::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Space:
        m_model.clickRow(SnippetTreeItemModel::rowOf(currentIndex()));
        return event->accept();
    case Qt::Key_Return:
    case Qt::Key_Enter:
        selectCurrent();
        if (m_model.selectedRecord())
            emit editRequested();
        return event->accept();
    case Qt::Key_Delete:
        m_model.deleteSelected();
        return event->accept();
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        QTreeView::keyPressEvent(event);
        selectCurrent();
        return;
    default:
        QTreeView::keyPressEvent(event);
    }
}

void SnippetListView::mousePressEvent(QMouseEvent *event)
{
    m_pressPoint = event->position().toPoint();
    m_pressed = event->button() == Qt::LeftButton ? zoneAt(m_pressPoint).first : RowRef{};
    QTreeView::mousePressEvent(event);
}

void SnippetListView::mouseMoveEvent(QMouseEvent *event)
{
    const bool dragging = (event->buttons() & Qt::LeftButton) && m_model.node(m_pressed)
                          && (event->position().toPoint() - m_pressPoint).manhattanLength()
                                 >= QApplication::startDragDistance();
    if (!dragging) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    const RowRef row = m_pressed;
    m_pressed = {};
    startRowDrag(row);
}

void SnippetListView::startRowDrag(RowRef row)
{
    const RowDrag started = m_model.startDrag(row);
    auto *drag = new QDrag(this);
    drag->setMimeData(rowDragData(started.text, started.serial));
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

void SnippetListView::hover(RowRef row, bool lowerZone)
{
    if (row == m_hovered && lowerZone == m_hoveredLower)
        return;
    if (m_model.node(m_hovered))
        m_model.setTarget(m_hovered, m_hoveredLower, false);
    m_hovered = row;
    m_hoveredLower = lowerZone;
    if (m_model.node(row))
        m_model.setTarget(row, lowerZone, true);
}

void SnippetListView::dragEnterEvent(QDragEnterEvent *event)
{
    // Text from elsewhere moves nothing here; the window decides what becomes of it.
    if (!rowDragSerial(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void SnippetListView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!rowDragSerial(event->mimeData())) {
        event->ignore();
        return;
    }
    const auto [row, lower] = zoneAt(event->position().toPoint());
    hover(row, lower);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void SnippetListView::dragLeaveEvent(QDragLeaveEvent *event)
{
    hover(RowRef{}, false);
    event->accept();
}

void SnippetListView::dropEvent(QDropEvent *event)
{
    const auto [row, lower] = zoneAt(event->position().toPoint());
    hover(RowRef{}, false);
    event->setDropAction(Qt::MoveAction);
    if (!m_model.node(row)) {
        m_model.dropOutsideRows();
        event->ignore();
        return;
    }
    if (m_model.drop(row, lower, rowDragSerial(event->mimeData())))
        event->accept();
    else
        event->ignore();
}

} // namespace kestrova
