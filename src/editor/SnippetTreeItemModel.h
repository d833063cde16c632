#pragma once

#include "editor/EditorWindowModel.h"

#include <QAbstractItemModel>
#include <QIcon>

namespace kestrova {

// Presents EditorWindowModel's `snips` to a QTreeView: folder nodes with their members as
// children, each row showing its record's current display name (a folder's beside a folder icon). Reset whenever `snips` is
// rebuilt; the rows themselves read the live records, so an edit shows at once.
class SnippetTreeItemModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit SnippetTreeItemModel(EditorWindowModel &model, QObject *parent = nullptr);

    static RowRef rowOf(const QModelIndex &index);
    QModelIndex indexOf(RowRef row) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    EditorWindowModel &m_model;
    mutable QIcon m_folderIcon;
};

} // namespace kestrova
