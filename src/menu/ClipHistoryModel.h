#pragma once

#include "menu/MenuControls.h"
#include "model/Clip.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>

#include <memory>

namespace kestrova {

class ObjectContext;
class LiveQuery;
class Pasteboard;

// The clipboard history as the paste menu lists it: every clip, newest first, always current.
// Holds the selection and each row's delete confirmation, follows the menu's `controls` while
// the list has the keyboard, and pastes or deletes clips. Main thread only, on the shared view
// context.
class ClipHistoryModel : public QAbstractListModel
{
    Q_OBJECT
public:
    // context: the shared view context; controls: the menu root's flags; pasteboard: the
    // desktop's clipboard. All three must outlive the model.
    ClipHistoryModel(ObjectContext &context, MenuControls &controls, Pasteboard &pasteboard,
                     QObject *parent = nullptr);
    ~ClipHistoryModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    // Display: the row text; tool tip: the content, capped; ClipRole: selection, confirmation.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The live query's clips, newest first; row i is items()[i].
    const QList<ClipPtr> &items() const { return m_items; }
    ClipPtr clipAt(int row) const;
    int rowOf(const ClipPtr &clip) const; // -1 when the clip is not listed

    ClipPtr isSelected() const { return m_isSelected; }
    // Selecting a clip hands the keyboard to the list ("give" true).
    void setIsSelected(const ClipPtr &clip);

    bool show() const { return m_show; }
    // The list came on screen (true) or left it (false). Coming on screen while the list has
    // the keyboard selects the first clip when none is selected.
    void setShow(bool show);

    void moveUp();
    void moveDown();

    // The pointer entered a row.
    void pointerEntered(int row);
    // A click on a row outside its buttons, or "select" for the selected clip: the clipboard
    // gets the content, doPaste() asks the menu to paste, the clip leaves the history.
    void paste(const ClipPtr &clip);

    bool confirmDelete(const ClipPtr &clip) const;
    // The delete symbol: the row asks for confirmation.
    void askToDelete(const ClipPtr &clip);
    // "Cancel".
    void cancelDelete(const ClipPtr &clip);
    // "Confirm?": the clip is deleted.
    void confirmDeletion(const ClipPtr &clip);

signals:
    // The menu root closes the menu and pastes into the front application.
    void doPaste();
    void isSelectedChanged();

private:
    void reactToControls();
    void itemsChanged();
    void applyItems(QList<ClipPtr> next);
    void rowChanged(const ClipPtr &clip);
    void setConfirmDelete(const ClipPtr &clip, bool asking);
    void deleteClip(const ClipPtr &clip);
    void selectFirstIfNone();

    ObjectContext &m_context;
    MenuControls &m_controls;
    Pasteboard &m_pasteboard;
    std::unique_ptr<LiveQuery> m_query;
    QList<ClipPtr> m_items;
    ClipPtr m_isSelected;
    QSet<const Clip *> m_confirmDelete;
    bool m_show = false;
};

} // namespace kestrova
