#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace kestrova {

class ObjectContext;
class RecentlyDeletedModel;

// The editor's "Recently Deleted" window: the list of RecentlyDeletedModel, newest first, and
// "Restore" for the chosen rows.
class RecentlyDeletedView : public QDialog
{
    Q_OBJECT
public:
    explicit RecentlyDeletedView(ObjectContext &viewContext, QWidget *parent = nullptr);

    RecentlyDeletedModel &model() { return *m_model; }
    QListWidget *list() const { return m_list; }
    QPushButton *restoreButton() const { return m_restore; }
    QLabel *message() const { return m_message; }

private:
    void showEntries();
    void restoreChosen();

    RecentlyDeletedModel *m_model;
    QListWidget *m_list;
    QLabel *m_message;
    QPushButton *m_restore;
};

} // namespace kestrova
