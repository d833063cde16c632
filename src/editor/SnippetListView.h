#pragma once

#include "editor/EditorWindowModel.h"

#include <QPoint>
#include <QTreeView>

namespace kestrova {

class SnippetTreeItemModel;

// The list column's rows: clicks select and open folders, every row is a drag source of plain
// text and two drop zones (its upper and lower half) that show a dashed line while hovered.
// By the keys: Up and Down select, Left and Right close and open a folder (or go to its header
// and into it), Space acts as a click, Return asks for the detail editor, Delete deletes.
class SnippetListView : public QTreeView
{
    Q_OBJECT
public:
    explicit SnippetListView(EditorWindowModel &model, QWidget *parent = nullptr);

    // The row at a point of the viewport and whether the point is in its lower zone.
    std::pair<RowRef, bool> zoneAt(QPoint viewportPoint) const;

signals:
    // Return on a row: the user wants to edit the selected record.
    void editRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void folderToggled(const QModelIndex &index, bool expanded);
    void syncExpansion();
    void followSelection();
    void selectCurrent();
    void startRowDrag(RowRef row);
    void hover(RowRef row, bool lowerZone);

    EditorWindowModel &m_model;
    SnippetTreeItemModel *m_items;
    QPoint m_pressPoint;
    RowRef m_pressed;
    RowRef m_hovered;
    bool m_hoveredLower = false;
    bool m_syncing = false;
};

} // namespace kestrova
