#pragma once

#include "editor/AddSnippetModel.h"

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kestrova {

// What the host of an Add Snippet form provides: the shared view context, the clipboard read by
// the copy variant, and how to close the form (the window, or the menu's page).
struct AddSnippetEnvironment
{
    ObjectContext *context = nullptr;
    Pasteboard *pasteboard = nullptr;
    std::function<void()> dismiss;
};

// The Add Snippet form: Title, Content, Folder (with "Create new folder..." and its name field),
// then "Cancel" and "Add Snippet" (the default: Return in a line adds). 400 wide, as high as
// what it shows. Escape is Cancel.
class AddSnippet : public QWidget
{
    Q_OBJECT
public:
    // The plain form (doCopy false) over the environment's context, with its own live query.
    explicit AddSnippet(const AddSnippetEnvironment &environment, QWidget *parent = nullptr);
    // Given the dismiss action, the context, the library's live query sorted by `order`, and doCopy.
    AddSnippet(std::function<void()> dismiss, ObjectContext &context, LiveQuery &items, bool doCopy,
               Pasteboard *pasteboard, QWidget *parent = nullptr);
    ~AddSnippet() override;

    AddSnippetModel &model() { return *m_model; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void fillFolders();
    void refresh();

    std::unique_ptr<LiveQuery> m_ownItems;
    std::unique_ptr<AddSnippetModel> m_model;
    QLineEdit *m_title = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QComboBox *m_folder = nullptr;
    QLabel *m_newFolderLabel = nullptr;
    QLineEdit *m_newFolder = nullptr;
    bool m_appeared = false;
};

// Opens a new standalone "Add Snippet" window over the context, centred, in front and focused.
// Every call makes a new window; it closes itself after "Add Snippet" or "Cancel".
QWidget *openAddSnippetWindow(bool doCopy, ObjectContext &context, Pasteboard *pasteboard);

} // namespace kestrova
