#pragma once

#include "menu/MenuControls.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kestrova {

// How many records of an entity the store holds; none when counting failed.
using RecordCount = std::function<std::optional<qsizetype>()>;

struct MenuRecordCounts
{
    RecordCount clips;
    RecordCount snippets;
};

// The paste menu root's cursor, highlight, popovers and the hand-over of the keyboard to
// the list open beside it. Keys and pointer movements arrive as the operations below; the
// menu view draws the state and the open list follows `controls`.
class MenuKeyboardModel : public QObject
{
    Q_OBJECT
public:
    // Keys of the rows that aren't commands; a command row's key is its own text.
    static inline const QString historyRow = QStringLiteral("history");
    static inline const QString clearRow = QStringLiteral("clear");
    static inline const QString snippetsRow = QStringLiteral("snippets");

    // The 82 characters that open the snippet tree with a search: a–z, 1–9 and 0,
    // , . / ? ' " - + ! @ # $ % ^ & * ( ) ` ~, then A–Z. Not the space.
    static const QList<QChar> &chars();

    // counts: the store's record counts, asked when the pointer enters History or Snippets;
    // a missing or failing counter counts as zero.
    MenuKeyboardModel(MenuControls &controls, MenuRecordCounts counts, QObject *parent = nullptr);

    MenuControls &controls() const { return m_controls; }
    std::optional<QString> currentActive() const { return m_currentActive; }
    const QStringList &options() const { return m_options; }
    const QHash<QString, bool> &hoverOver() const { return m_hoverOver; }
    bool hoverOver(const QString &key) const { return m_hoverOver.value(key); }
    const QHash<QString, bool> &showPopover() const { return m_showPopover; }
    bool showPopover(const QString &key) const { return m_showPopover.value(key); }
    std::optional<QString> isSelected() const { return m_isSelected; }
    std::optional<QString> passedSearch() const { return m_passedSearch; }
    bool passedSearchNoEntry() const { return m_passedSearchNoEntry; }
    bool clearAlert() const { return m_clearAlert; }

    // A root row was shown: its key joins `options` (again, if it was shown before).
    void rowShown(const QString &key);
    // A popover closing by itself writes through its binding.
    void setShowPopover(const QString &key, bool shown);
    // A command row resets this before it runs.
    void setIsSelected(const std::optional<QString> &key);
    // "Cancel" and "Confirm?" close the confirmation.
    void setClearAlert(bool shown);

    void keyUp();
    void keyDown();
    void keyLeft();
    void keyRight();
    // Return and Space.
    void keySelect();
    void keyCharacter(QChar c);

    // A key press in the menu window, as the window system delivers it (text is what the key
    // types, so Shift+Q arrives as "Q"). Runs the bound operation; false when the key has no
    // binding (Escape, Tab, anything with Control, Alt or Super, characters outside `chars`).
    bool keyPressed(int key, Qt::KeyboardModifiers modifiers, const QString &text);

    void hoverHistory(bool hovering);
    void hoverSnippets(bool hovering);
    void hoverClear(bool hovering);
    void hoverCommand(const QString &text, bool hovering);
    // The pointer moved inside (or out of) the snippet popover's content.
    void pointerInSnippetPopover(bool inside);

    // A popover's content left the screen.
    void historyPopoverClosed();
    void snippetPopoverClosed();

signals:
    void currentActiveChanged();
    void optionsChanged();
    void hoverOverChanged();
    void showPopoverChanged();
    void isSelectedChanged();
    void passedSearchChanged();
    void passedSearchNoEntryChanged();
    void clearAlertChanged();

private:
    void moveCursor(int step);
    void hoverListRow(const QString &key, bool hovering, const RecordCount &count);
    void setCurrentActive(const std::optional<QString> &key);
    void setHoverOver(const QHash<QString, bool> &hover);
    void setShowPopoverAll(const QHash<QString, bool> &shown);
    void setPassedSearch(const std::optional<QString> &text);
    void setPassedSearchNoEntry(bool on);

    MenuControls &m_controls;
    MenuRecordCounts m_counts;
    std::optional<QString> m_currentActive;
    QStringList m_options;
    QHash<QString, bool> m_hoverOver;
    QHash<QString, bool> m_showPopover;
    std::optional<QString> m_isSelected;
    std::optional<QString> m_passedSearch;
    bool m_passedSearchNoEntry = false;
    bool m_clearAlert = false;
};

} // namespace kestrova
