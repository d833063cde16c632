#include "menu/ClipHistoryView.h"

#include "menu/ClipRowDelegate.h"

#include <QMouseEvent>
#include <QScrollBar>

namespace kestrova {

ClipHistoryView::ClipHistoryView(ObjectContext &context, MenuControls &controls, Pasteboard &pasteboard,
                                 QWidget *parent)
    : QListView(parent)
    , m_model(context, controls, pasteboard, this)
    , m_delegate(new ClipRowDelegate(this))
{
    setFixedWidth(listWidth);
    setMaximumHeight(listMaximumHeight);
    setFrameShape(QFrame::NoFrame);
    setContentsMargins(0, 0, 0, 0);
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setLayoutMode(QListView::Batched);
    setBatchSize(40);
    setMouseTracking(true);
    setItemDelegate(m_delegate);
    setModel(&m_model);

    connect(&m_model, &ClipHistoryModel::doPaste, this, &ClipHistoryView::doPaste);
    connect(&m_model, &ClipHistoryModel::isSelectedChanged, this, &ClipHistoryView::keepSelectionVisible);
}

ClipHistoryView::~ClipHistoryView()
{
    setModel(nullptr);
}

void ClipHistoryView::keepSelectionVisible()
{
    const QModelIndex index = m_model.index(m_model.rowOf(m_model.isSelected()));
    if (!index.isValid())
        return;
    // Rows are laid out in batches after the first frame; a key that jumps past them (Up from
    // the first row wraps to the last) finishes the layout at once.
    if (!visualRect(index).isValid()) {
        setLayoutMode(QListView::SinglePass);
        doItemsLayout();
    }
    scrollTo(index);
}

QSize ClipHistoryView::sizeHint() const
{
    // Only as many rows as fill the maximum height are measured.
    int height = 0;
    for (int row = 0; row < m_model.rowCount() && height < listMaximumHeight; ++row)
        height += sizeHintForRow(row);
    return {listWidth, std::min(height, listMaximumHeight)};
}

void ClipHistoryView::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    m_model.setShow(true);
}

void ClipHistoryView::hideEvent(QHideEvent *event)
{
    m_model.setShow(false);
    QListView::hideEvent(event);
}

void ClipHistoryView::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index != m_hovered) {
        m_hovered = index;
        if (index.isValid())
            m_model.pointerEntered(index.row());
    }
    QListView::mouseMoveEvent(event);
}

void ClipHistoryView::leaveEvent(QEvent *event)
{
    m_hovered = QPersistentModelIndex();
    QListView::leaveEvent(event);
}

void ClipHistoryView::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : QModelIndex();
}

void ClipHistoryView::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool clicked = event->button() == Qt::LeftButton && index.isValid() && index == m_pressed;
    m_pressed = QPersistentModelIndex();
    if (clicked)
        click(index, event->position().toPoint());
}

void ClipHistoryView::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

void ClipHistoryView::click(const QModelIndex &index, const QPoint &pos)
{
    const ClipPtr clip = m_model.clipAt(index.row());
    const ClipRowLayout layout = clipRowLayout(visualRect(index), QFontMetrics(font()), clip == m_model.isSelected(),
                                               m_model.confirmDelete(clip));
    if (layout.cancel.contains(pos))
        m_model.cancelDelete(clip);
    else if (layout.confirm.contains(pos))
        m_model.confirmDeletion(clip);
    else if (layout.deleteButton.contains(pos))
        m_model.askToDelete(clip);
    else
        m_model.paste(clip);
}

} // namespace kestrova
