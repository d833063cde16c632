#include "menu/ClipHistoryModel.h"

#include "menu/ClipRowDelegate.h"
#include "menu/ClipRowText.h"
#include "model/LiveQuery.h"
#include "model/ObjectContext.h"
#include "platform/Pasteboard.h"

namespace kestrova {

ClipHistoryModel::ClipHistoryModel(ObjectContext &context, MenuControls &controls, Pasteboard &pasteboard,
                                   QObject *parent)
    : QAbstractListModel(parent)
    , m_context(context)
    , m_controls(controls)
    , m_pasteboard(pasteboard)
    , m_query(std::make_unique<LiveQuery>(context, Entity::Clip))
{
    connect(m_query.get(), &LiveQuery::changed, this, &ClipHistoryModel::itemsChanged);
    connect(&m_controls, &MenuControls::changed, this, &ClipHistoryModel::reactToControls);
    itemsChanged();
}

ClipHistoryModel::~ClipHistoryModel() = default;

int ClipHistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ClipHistoryModel::data(const QModelIndex &index, int role) const
{
    const ClipPtr clip = index.isValid() ? clipAt(index.row()) : nullptr;
    if (!clip)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return rowText(clip->content().value_or(QString()));
    case Qt::ToolTipRole:
        return tooltipText(clip->content().value_or(QString()));
    case ClipSelectedRole:
        return clip == m_isSelected;
    case ClipConfirmDeleteRole:
        return confirmDelete(clip);
    default:
        return {};
    }
}

ClipPtr ClipHistoryModel::clipAt(int row) const
{
    return row >= 0 && row < m_items.size() ? m_items.at(row) : nullptr;
}

int ClipHistoryModel::rowOf(const ClipPtr &clip) const
{
    return clip ? int(m_items.indexOf(clip)) : -1;
}

void ClipHistoryModel::setIsSelected(const ClipPtr &clip)
{
    if (clip != m_isSelected) {
        const ClipPtr previous = std::exchange(m_isSelected, clip);
        rowChanged(previous);
        rowChanged(clip);
        emit isSelectedChanged();
    }
    if (clip)
        m_controls.set(MenuControls::give, true);
}

void ClipHistoryModel::setShow(bool show)
{
    if (show == m_show)
        return;
    m_show = show;
    if (show && m_controls.isGiven())
        selectFirstIfNone();
}

void ClipHistoryModel::selectFirstIfNone()
{
    if (!m_isSelected)
        setIsSelected(clipAt(0));
}

void ClipHistoryModel::moveUp()
{
    const int row = rowOf(m_isSelected);
    if (row < 0)
        setIsSelected(m_items.isEmpty() ? nullptr : m_items.last());
    else
        setIsSelected(row == 0 ? m_items.last() : m_items.at(row - 1));
}

void ClipHistoryModel::moveDown()
{
    const int row = rowOf(m_isSelected);
    if (row < 0)
        setIsSelected(clipAt(0));
    else
        setIsSelected(row + 1 < m_items.size() ? m_items.at(row + 1) : m_items.first());
}

void ClipHistoryModel::reactToControls()
{
    // Lowering a flag calls this again re-entrantly, so every flag is read afresh.
    if (!m_controls.isGiven())
        return;
    selectFirstIfNone();
    m_controls.takeMoves([this] { moveUp(); }, [this] { moveDown(); });
    if (m_controls.value(MenuControls::select)) {
        m_controls.set(MenuControls::select, false);
        if (rowOf(m_isSelected) >= 0)
            paste(m_isSelected);
    }
}

void ClipHistoryModel::pointerEntered(int row)
{
    if (const ClipPtr clip = clipAt(row))
        setIsSelected(clip);
}

void ClipHistoryModel::paste(const ClipPtr &clip)
{
    m_pasteboard.clearContents();
    m_pasteboard.setString(clip->content().value_or(QString()));
    // Deleted before the menu hears of the paste: a host may close this list in its answer.
    deleteClip(clip);
    emit doPaste();
}

bool ClipHistoryModel::confirmDelete(const ClipPtr &clip) const
{
    return m_confirmDelete.contains(clip.get());
}

void ClipHistoryModel::askToDelete(const ClipPtr &clip)
{
    setConfirmDelete(clip, true);
}

void ClipHistoryModel::cancelDelete(const ClipPtr &clip)
{
    setConfirmDelete(clip, false);
}

void ClipHistoryModel::confirmDeletion(const ClipPtr &clip)
{
    deleteClip(clip);
    setConfirmDelete(clip, false);
}

void ClipHistoryModel::setConfirmDelete(const ClipPtr &clip, bool asking)
{
    if (asking ? !m_confirmDelete.contains(clip.get()) : m_confirmDelete.remove(clip.get())) {
        if (asking)
            m_confirmDelete.insert(clip.get());
        rowChanged(clip);
    }
}

void ClipHistoryModel::deleteClip(const ClipPtr &clip)
{
    m_context.remove(clip);
    // A failed save is dropped: the deletion stays in the context and the row is gone.
    (void)m_context.save();
    itemsChanged();
}

void ClipHistoryModel::rowChanged(const ClipPtr &clip)
{
    const int row = rowOf(clip);
    if (row >= 0)
        emit dataChanged(index(row), index(row), {ClipSelectedRole, ClipConfirmDeleteRole});
}

void ClipHistoryModel::itemsChanged()
{
    applyItems(m_query->clips());
}

// Moves the rows to the new list with row removals and insertions where the clips that stay
// keep their order (a recording, a trim, a delete), so the view keeps its scroll position;
// anything else resets. Clips that left forget their confirmation.
void ClipHistoryModel::applyItems(QList<ClipPtr> next)
{
    const QSet<const Clip *> staying = [&] {
        QSet<const Clip *> set;
        for (const ClipPtr &clip : next)
            set.insert(clip.get());
        return set;
    }();
    for (auto it = m_confirmDelete.begin(); it != m_confirmDelete.end();)
        it = staying.contains(*it) ? std::next(it) : m_confirmDelete.erase(it);
    for (int end = int(m_items.size()); end > 0;) {
        if (staying.contains(m_items.at(end - 1).get())) {
            --end;
            continue;
        }
        int first = end - 1;
        while (first > 0 && !staying.contains(m_items.at(first - 1).get()))
            --first;
        beginRemoveRows({}, first, end - 1);
        m_items.remove(first, end - first);
        endRemoveRows();
        end = first;
    }

    const QSet<const Clip *> kept = [&] {
        QSet<const Clip *> set;
        for (const ClipPtr &clip : m_items)
            set.insert(clip.get());
        return set;
    }();
    QList<ClipPtr> keptInNewOrder;
    for (const ClipPtr &clip : next) {
        if (kept.contains(clip.get()))
            keptInNewOrder << clip;
    }
    if (keptInNewOrder != m_items) {
        beginResetModel();
        m_items = std::move(next);
        endResetModel();
        return;
    }

    for (int row = 0; row < next.size();) {
        if (row < m_items.size() && m_items.at(row) == next.at(row)) {
            ++row;
            continue;
        }
        int end = row + 1;
        while (end < next.size() && !kept.contains(next.at(end).get()))
            ++end;
        beginInsertRows({}, row, end - 1);
        m_items.insert(row, end - row, nullptr);
        std::copy(next.begin() + row, next.begin() + end, m_items.begin() + row);
        endInsertRows();
        row = end;
    }
    if (!m_items.isEmpty())
        emit dataChanged(index(0), index(int(m_items.size()) - 1), {Qt::DisplayRole, Qt::ToolTipRole});
}

} // namespace kestrova
