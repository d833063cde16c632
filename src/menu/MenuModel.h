#pragma once

#include "menu/MenuControls.h"
#include "menu/MenuKeyboardModel.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace kestrova {

class ObjectContext;

// The store's counts of clips and snippets (folders included) as the pointer handlers ask them.
MenuRecordCounts recordCounts(ObjectContext &context);
// Deletes every clip and saves; a failed fetch deletes nothing and a failed save is ignored (the
// deletions stay in the context).
void clearHistory(ObjectContext &context);

// What the host of a menu does for its commands. Every member may be empty: the command then
// does nothing beyond asking for dismissal.
struct MenuActions
{
    std::function<void()> openAddSnippetWindow; // "Quick Add..." in the panel: a separate window
    std::function<void()> activateApplication;  // "Snippet Editor..." first brings us forward,
    std::function<void()> openEditor;           // then opens the editor window
    std::function<bool()> canCheckForUpdates;   // present only with an updater
    std::function<void()> checkForUpdates;
    std::function<void()> quit;
    std::function<void()> dismiss;     // the host closes or keeps the menu as it sees fit
    std::function<void()> closeWindow; // present only when the menu lives in the panel
    std::function<void()> clearHistory; // deletes every clip and saves, ignoring a failed save
};

// One row of the menu root, top to bottom.
struct MenuRow
{
    enum class Kind { History, ClearHistory, Snippets, Command, Divider };
    Kind kind;
    QString key; // the row's key (empty for a divider)

    friend bool operator==(const MenuRow &, const MenuRow &) = default;
};

// The menu root: its rows, their commands, the clear-history confirmation, the pages pushed
// inside the menu and the paste hand-off. The cursor and hand-over rules are the keyboard model's.
class MenuModel : public QObject
{
    Q_OBJECT
public:
    static inline const QString quickAdd = QStringLiteral("Quick Add...");
    static inline const QString snippetEditor = QStringLiteral("Snippet Editor...");
    static inline const QString settings = QStringLiteral("Settings...");
    static inline const QString checkForUpdates = QStringLiteral("Check for Updates...");
    static inline const QString quit = QStringLiteral("Quit");

    // contextMenu: true in the panel (the short set of rows), false in the tray's window.
    // clipHistory: whether the history rows are shown (the "clipHistory" preference).
    MenuModel(MenuControls &controls, bool contextMenu, MenuRecordCounts counts, MenuActions actions,
              QObject *parent = nullptr);

    MenuKeyboardModel &keyboard() { return m_keyboard; }
    MenuControls &controls() { return m_controls; }
    bool contextMenu() const { return m_contextMenu; }

    // The rows for the current history setting; "Check for Updates..." only with an updater.
    QList<MenuRow> rows() const;
    void setClipHistory(bool on);
    bool clipHistory() const { return m_clipHistory; }

    // A click on a command row (or the keyboard choosing it): runs it, then asks for dismissal.
    void runCommand(const QString &text);

    // The Clear History row: a click outside its buttons shows them; "Cancel" and "Confirm?".
    void clickClearRow();
    void cancelClear();
    void confirmClear();

    bool showSettings() const { return m_showSettings; }
    bool showAdd() const { return m_showAdd; }
    // Leaving a page by its back control.
    void setShowSettings(bool shown);
    void setShowAdd(bool shown);

    bool doPaste() const { return m_doPaste; }
    // A list put the chosen text on the clipboard and asks to paste: the keyboard goes back to
    // the root, the paste-pending flag is set and the menu closes.
    void setDoPaste(bool paste);

signals:
    void rowsChanged();
    void showSettingsChanged();
    void showAddChanged();
    void doPasteChanged();

private:
    void commandChosen();
    void dismiss();

    MenuControls &m_controls;
    MenuKeyboardModel m_keyboard;
    MenuActions m_actions;
    bool m_contextMenu;
    bool m_clipHistory = true;
    bool m_showSettings = false;
    bool m_showAdd = false;
    bool m_doPaste = false;
};

} // namespace kestrova
