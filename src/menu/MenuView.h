#pragma once

#include "menu/MenuModel.h"
#include "platform/Preferences.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace kestrova {

class MenuRowWidget;

// What a host gives the menu besides its keyboard flags: the commands, the store's counts, the
// "clipHistory" preference, and builders of the lists and pages shown inside the menu. Each
// list builder makes a fresh list for one opening of its popover; the list calls requestPaste
// after it put the chosen text on the clipboard (its doPaste). A list listens to the flags from
// the widget it returns or its children: when its popover closes, the menu cuts those off at
// once and deletes the widget once the event that closed it is over.
struct MenuEnvironment
{
    using RequestPaste = std::function<void()>;

    MenuActions actions;
    MenuRecordCounts counts;
    Preferences *preferences = nullptr; // none: history rows shown (the preference's default)
    std::function<QWidget *(MenuControls &, RequestPaste, QWidget *parent)> historyList;
    std::function<QWidget *(MenuControls &, RequestPaste, const std::optional<QString> &passedSearch,
                            QWidget *parent)>
        snippetList;
    std::function<QWidget *(QWidget *parent)> settingsPage;
    std::function<QWidget *(std::function<void()> close, QWidget *parent)> addPage;
};

// The root of the paste menu. Two hosts show it:
// - the floating panel (contextMenu true, window = the panel): History and Clear History while
//   history is on, Snippets, "Quick Add..." (opening a separate Add Snippet window); a pick
//   closes the window;
// - the tray's menu window (contextMenu false, window null, an updater in actions when there is
//   one): the same rows, then "Snippet Editor...", "Settings...", "Check for Updates..." (only
//   with an updater) and "Quit"; "Quick Add..." and "Settings..." push their page inside the
//   menu, and a pick asks actions.dismiss to close the menu.
// The popovers are drawn inside this widget, beside the rows (the host's window takes this
// widget's size hint and mask); "anchorOffset" is where the rows start, so a host can keep them
// in place when a popover opens on their left. Keys reach the menu through its focus: the host
// gives it the keyboard focus.
class MenuView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QPoint anchorOffset READ anchorOffset)
public:
    static constexpr int rootWidth = 250;
    // The rows take the height they need; a page pushed in their place takes at least this.
    static constexpr int pageMinimumHeight = 145;

    MenuView(MenuControls &controls, bool contextMenu, QWidget *window, MenuEnvironment environment,
             QWidget *parent = nullptr);
    ~MenuView() override;

    MenuModel &model() { return m_model; }
    QPoint anchorOffset() const;
    // The part of the screen the lists may use, in the coordinates of the rows (their top-left
    // corner at 0, 0); a list stays inside it, flipping to the left of the rows or shifting up.
    // Invalid (the default): no limit.
    void setRoom(const QRect &room);
    // The list open in a popover, if any (tests, hosts).
    QWidget *popoverContent() const { return m_popover; }
    // A page ("Settings", "Add Snippet") is shown in place of the rows.
    bool showsPage() const;
    // The row widget of a key (tests).
    MenuRowWidget *row(const QString &key) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildRows();
    void addRow(const MenuRow &row);
    void buildClearButtons(MenuRowWidget *row);
    void refreshHighlight();
    void refreshClearAlert();
    void refreshPopover();
    void closePopover();
    void placeParts();
    void showPage(QWidget *page, const QString &title, const std::function<void()> &back);
    void closePage();

    MenuEnvironment m_environment;
    MenuModel m_model;
    std::unique_ptr<Preference<bool>> m_clipHistory;
    QStackedLayout *m_stack;
    QWidget *m_main;
    QWidget *m_rootColumn;
    QVBoxLayout *m_rowsLayout;
    QHash<QString, MenuRowWidget *> m_rows;
    QAbstractButton *m_cancel = nullptr;
    QAbstractButton *m_confirm = nullptr;
    QPointer<QWidget> m_popover;
    QString m_popoverKey;
    QRect m_room;
    QWidget *m_pageHost;
    QLabel *m_pageTitle;
    QPointer<QWidget> m_page;
    std::function<void()> m_pageBack;
};

} // namespace kestrova
