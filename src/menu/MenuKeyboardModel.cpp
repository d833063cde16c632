#include "menu/MenuKeyboardModel.h"

namespace kestrova {

namespace {

QList<QChar> makeChars()
{
    QList<QChar> all;
    for (char c = 'a'; c <= 'z'; ++c)
        all.append(QChar::fromLatin1(c));
    for (char c : QByteArrayLiteral("1234567890,./?'\"-+!@#$%^&*()`~"))
        all.append(QChar::fromLatin1(c));
    for (char c = 'A'; c <= 'Z'; ++c)
        all.append(QChar::fromLatin1(c));
    return all;
}

qsizetype countOf(const RecordCount &count)
{
    if (!count)
        return 0;
    return count().value_or(0);
}

} // namespace

const QList<QChar> &MenuKeyboardModel::chars()
{
    static const QList<QChar> all = makeChars();
    return all;
}

MenuKeyboardModel::MenuKeyboardModel(MenuControls &controls, MenuRecordCounts counts, QObject *parent)
    : QObject(parent)
    , m_controls(controls)
    , m_counts(std::move(counts))
{
}

void MenuKeyboardModel::rowShown(const QString &key)
{
    m_options.append(key);
    emit optionsChanged();
}

void MenuKeyboardModel::setShowPopover(const QString &key, bool shown)
{
    auto next = m_showPopover;
    next.insert(key, shown);
    setShowPopoverAll(next);
}

void MenuKeyboardModel::setIsSelected(const std::optional<QString> &key)
{
    if (m_isSelected == key)
        return;
    m_isSelected = key;
    emit isSelectedChanged();
}

void MenuKeyboardModel::setClearAlert(bool shown)
{
    if (m_clearAlert == shown)
        return;
    m_clearAlert = shown;
    emit clearAlertChanged();
}

void MenuKeyboardModel::keyUp()
{
    if (m_controls.isGiven()) {
        m_controls.set(MenuControls::up, true);
        return;
    }
    moveCursor(-1);
}

void MenuKeyboardModel::keyDown()
{
    if (m_controls.isGiven()) {
        m_controls.set(MenuControls::down, true);
        return;
    }
    moveCursor(+1);
}

// Before any row has been shown there is nothing to move to: the key does nothing.
void MenuKeyboardModel::moveCursor(int step)
{
    const auto n = m_options.size();
    if (n == 0)
        return;
    const qsizetype i = m_currentActive ? m_options.indexOf(*m_currentActive) : -1;
    QString next;
    if (i < 0)
        next = step < 0 ? m_options.last() : m_options.first();
    else
        next = m_options.at((i + step + n) % n);
    setCurrentActive(next);
    setHoverOver({{next, true}});
    setShowPopoverAll({{next, true}});
}

void MenuKeyboardModel::keyLeft()
{
    m_controls.set(MenuControls::give, false);
    setShowPopoverAll({});
}

void MenuKeyboardModel::keyRight()
{
    if (m_controls.isGiven()) {
        m_controls.set(MenuControls::right, true);
        return;
    }
    if (m_currentActive != historyRow && m_currentActive != snippetsRow)
        return;
    setShowPopover(*m_currentActive, true);
    m_controls.set(MenuControls::give, true);
}

void MenuKeyboardModel::keySelect()
{
    if (m_controls.isGiven()) {
        m_controls.set(MenuControls::select, true);
        return;
    }
    if (m_currentActive == clearRow) {
        setClearAlert(true);
        return;
    }
    setIsSelected(m_currentActive);
}

void MenuKeyboardModel::keyCharacter(QChar c)
{
    setPassedSearch(QString(c));
    setCurrentActive(snippetsRow);
    setHoverOver({{snippetsRow, true}});
    setShowPopoverAll({{snippetsRow, true}});
    m_controls.set(MenuControls::give, true);
    setPassedSearchNoEntry(true);
}

bool MenuKeyboardModel::keyPressed(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    // The keypad flag only says where the key sits; Shift is already in the typed text.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    using Operation = void (MenuKeyboardModel::*)();
    static const QHash<int, Operation> operations{
        {Qt::Key_Up, &MenuKeyboardModel::keyUp},         {Qt::Key_Down, &MenuKeyboardModel::keyDown},
        {Qt::Key_Left, &MenuKeyboardModel::keyLeft},     {Qt::Key_Right, &MenuKeyboardModel::keyRight},
        {Qt::Key_Return, &MenuKeyboardModel::keySelect}, {Qt::Key_Enter, &MenuKeyboardModel::keySelect},
        {Qt::Key_Space, &MenuKeyboardModel::keySelect},
    };
    if (const Operation operation = operations.value(key)) {
        if (modifiers & Qt::ShiftModifier)
            return false;
        (this->*operation)();
        return true;
    }
    if (text.size() != 1 || !chars().contains(text.front()))
        return false;
    keyCharacter(text.front());
    return true;
}

void MenuKeyboardModel::hoverHistory(bool hovering)
{
    hoverListRow(historyRow, hovering, m_counts.clips);
}

void MenuKeyboardModel::hoverSnippets(bool hovering)
{
    hoverListRow(snippetsRow, hovering, m_counts.snippets);
}

// In typing mode the list rows ignore the pointer until it has entered the snippet popover.
void MenuKeyboardModel::hoverListRow(const QString &key, bool hovering, const RecordCount &count)
{
    if (m_passedSearchNoEntry || !hovering || m_currentActive == key)
        return;
    setCurrentActive(key);
    QHash<QString, bool> shown;
    if (countOf(count) >= 1)
        shown.insert(key, true);
    setShowPopoverAll(shown);
    setHoverOver({{key, true}});
}

void MenuKeyboardModel::hoverClear(bool hovering)
{
    if (m_passedSearchNoEntry)
        return;
    setHoverOver({{clearRow, hovering}});
    setShowPopoverAll({});
    setCurrentActive(hovering ? std::optional(clearRow) : std::nullopt);
}

// A hovered command row always drops the cursor, so the next Down starts at the first row.
void MenuKeyboardModel::hoverCommand(const QString &text, bool hovering)
{
    if (!m_passedSearchNoEntry) {
        setHoverOver({{text, hovering}});
        setShowPopoverAll({});
    }
    if (hovering)
        setCurrentActive(std::nullopt);
}

void MenuKeyboardModel::pointerInSnippetPopover(bool inside)
{
    if (inside)
        setPassedSearchNoEntry(false);
}

void MenuKeyboardModel::historyPopoverClosed()
{
    m_controls.set(MenuControls::give, false);
}

void MenuKeyboardModel::snippetPopoverClosed()
{
    m_controls.set(MenuControls::give, false);
    setPassedSearch(std::nullopt);
}

void MenuKeyboardModel::setCurrentActive(const std::optional<QString> &key)
{
    if (m_currentActive == key)
        return;
    m_currentActive = key;
    emit currentActiveChanged();
}

void MenuKeyboardModel::setHoverOver(const QHash<QString, bool> &hover)
{
    if (m_hoverOver == hover)
        return;
    m_hoverOver = hover;
    emit hoverOverChanged();
}

void MenuKeyboardModel::setShowPopoverAll(const QHash<QString, bool> &shown)
{
    if (m_showPopover == shown)
        return;
    m_showPopover = shown;
    emit showPopoverChanged();
}

void MenuKeyboardModel::setPassedSearch(const std::optional<QString> &text)
{
    if (m_passedSearch == text)
        return;
    m_passedSearch = text;
    emit passedSearchChanged();
}

void MenuKeyboardModel::setPassedSearchNoEntry(bool on)
{
    if (m_passedSearchNoEntry == on)
        return;
    m_passedSearchNoEntry = on;
    emit passedSearchNoEntryChanged();
}

} // namespace kestrova
