#pragma once

#include "menu/ClipHistoryModel.h"

#include <QListView>

namespace kestrova {

class ClipRowDelegate;

// The clipboard history list of the paste menu: 300 points wide, at most 400 tall, rows drawn
// by a delegate only as they scroll into view and laid out in batches after the first frame. It never takes the keyboard
// focus: keys reach it through `controls`. Usable in any window; the menu hosts it in the
// popover beside its History row and builds a new one at each opening.
//
//     auto *history = new ClipHistoryView(viewContext, controls, pasteboard, popover);
//     connect(history, &ClipHistoryView::doPaste, menu, &MenuModel::pasteHandOff);
class ClipHistoryView : public QListView
{
    Q_OBJECT
public:
    static constexpr int listWidth = 300;
    static constexpr int listMaximumHeight = 400;

    // context: the shared view context; controls: the menu root's flags; pasteboard: the
    // desktop's clipboard. All three must outlive the view.
    ClipHistoryView(ObjectContext &context, MenuControls &controls, Pasteboard &pasteboard,
                    QWidget *parent = nullptr);
    ~ClipHistoryView() override;

    ClipHistoryModel &historyModel() { return m_model; }

    QSize sizeHint() const override;

signals:
    // A clip was pasted: the host closes the menu and pastes into the front application.
    void doPaste();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void click(const QModelIndex &index, const QPoint &pos);
    void keepSelectionVisible();

    ClipHistoryModel m_model;
    ClipRowDelegate *m_delegate;
    QPersistentModelIndex m_hovered;
    QPersistentModelIndex m_pressed;
};

} // namespace kestrova
