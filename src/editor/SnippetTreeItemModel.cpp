#include "editor/SnippetTreeItemModel.h"

#include "model/DisplayName.h"
#include "platform/FolderIcon.h"

#include <QApplication>
#include <QFont>
#include <QPalette>

namespace kestrova {

SnippetTreeItemModel::SnippetTreeItemModel(EditorWindowModel &model, QObject *parent)
    : QAbstractItemModel(parent)
    , m_model(model)
{
    connect(&m_model, &EditorWindowModel::snipsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

RowRef SnippetTreeItemModel::rowOf(const QModelIndex &index)
{
    if (!index.isValid())
        return {};
    // Top-level rows carry 0; a member row carries its folder's place plus one.
    const quintptr tag = index.internalId();
    return tag == 0 ? RowRef{index.row(), -1} : RowRef{int(tag - 1), index.row()};
}

QModelIndex SnippetTreeItemModel::indexOf(RowRef row) const
{
    if (!m_model.node(row))
        return {};
    return row.isChild() ? createIndex(row.child, 0, quintptr(row.top + 1)) : createIndex(row.top, 0, quintptr(0));
}

QModelIndex SnippetTreeItemModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0)
        return {};
    if (!parent.isValid())
        return indexOf(RowRef{row, -1});
    const RowRef folder = rowOf(parent);
    return folder.isChild() ? QModelIndex() : indexOf(RowRef{folder.top, row});
}

QModelIndex SnippetTreeItemModel::parent(const QModelIndex &child) const
{
    const RowRef row = rowOf(child);
    return row.isChild() ? indexOf(RowRef{row.top, -1}) : QModelIndex();
}

int SnippetTreeItemModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_model.snips().size());
    const RowRef row = rowOf(parent);
    const SnippetNode *node = row.isChild() ? nullptr : m_model.node(row);
    return node && node->list ? int(node->list->size()) : 0;
}

int SnippetTreeItemModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant SnippetTreeItemModel::data(const QModelIndex &index, int role) const
{
    const RowRef row = rowOf(index);
    const SnippetNode *node = m_model.node(row);
    if (!node)
        return {};
    const bool header = !row.isChild() && node->list;
    switch (role) {
    case Qt::DisplayRole:
        return displayNameBesideIcon(*node->snippet);
    case Qt::DecorationRole:
        if (!node->snippet->isFolder())
            return {};
        if (m_folderIcon.isNull()) // looked up at the first folder, not for a library without one
            m_folderIcon = folderIcon();
        return m_folderIcon;
    case Qt::FontRole: {
        if (!header)
            return {};
        QFont font = QApplication::font();
        font.setPointSizeF(font.pointSizeF() * 0.92);
        font.setCapitalization(QFont::SmallCaps);
        return font;
    }
    case Qt::BackgroundRole:
        if (m_model.isSelected(*node->snippet))
            return QApplication::palette().brush(QPalette::Highlight);
        return {};
    case Qt::ForegroundRole:
        if (m_model.isSelected(*node->snippet))
            return QApplication::palette().brush(QPalette::HighlightedText);
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags SnippetTreeItemModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled : Qt::NoItemFlags;
}

} // namespace kestrova
