#include "menu/MenuModel.h"

#include "model/ObjectContext.h"
#include "platform/PastePending.h"

#include <QPointer>

namespace kestrova {

namespace {

void call(const std::function<void()> &f)
{
    if (f)
        f();
}

RecordCount counter(ObjectContext &context, Entity entity)
{
    return [context = QPointer<ObjectContext>(&context), entity]() -> std::optional<qsizetype> {
        if (!context)
            return std::nullopt;
        const Result<qsizetype> counted = context->count(entity);
        return counted ? std::optional(counted.value()) : std::nullopt;
    };
}

} // namespace

MenuRecordCounts recordCounts(ObjectContext &context)
{
    return {counter(context, Entity::Clip), counter(context, Entity::Snippet)};
}

void clearHistory(ObjectContext &context)
{
    for (const ClipPtr &clip : context.fetchClips().valueOr({}))
        context.remove(clip);
    static_cast<void>(context.save());
}

MenuModel::MenuModel(MenuControls &controls, bool contextMenu, MenuRecordCounts counts, MenuActions actions,
                     QObject *parent)
    : QObject(parent)
    , m_controls(controls)
    , m_keyboard(controls, std::move(counts))
    , m_actions(std::move(actions))
    , m_contextMenu(contextMenu)
{
    connect(&m_keyboard, &MenuKeyboardModel::isSelectedChanged, this, &MenuModel::commandChosen);
}

QList<MenuRow> MenuModel::rows() const
{
    using Kind = MenuRow::Kind;
    QList<MenuRow> rows;
    if (m_clipHistory) {
        rows << MenuRow{Kind::History, MenuKeyboardModel::historyRow}
             << MenuRow{Kind::ClearHistory, MenuKeyboardModel::clearRow} << MenuRow{Kind::Divider, {}};
    }
    rows << MenuRow{Kind::Snippets, MenuKeyboardModel::snippetsRow} << MenuRow{Kind::Command, quickAdd};
    if (m_contextMenu)
        return rows;
    rows << MenuRow{Kind::Command, snippetEditor} << MenuRow{Kind::Divider, {}} << MenuRow{Kind::Command, settings};
    if (m_actions.canCheckForUpdates)
        rows << MenuRow{Kind::Command, checkForUpdates};
    rows << MenuRow{Kind::Divider, {}} << MenuRow{Kind::Command, quit};
    return rows;
}

void MenuModel::setClipHistory(bool on)
{
    if (on == m_clipHistory)
        return;
    m_clipHistory = on;
    emit rowsChanged();
}

void MenuModel::commandChosen()
{
    const std::optional<QString> chosen = m_keyboard.isSelected();
    if (!chosen)
        return;
    for (const MenuRow &row : rows()) {
        if (row.kind == MenuRow::Kind::Command && row.key == *chosen) {
            m_keyboard.setIsSelected(std::nullopt);
            runCommand(row.key);
            return;
        }
    }
}

void MenuModel::runCommand(const QString &text)
{
    if (text == quickAdd) {
        if (m_contextMenu)
            call(m_actions.openAddSnippetWindow);
        else
            setShowAdd(true);
    } else if (text == snippetEditor) {
        call(m_actions.activateApplication);
        call(m_actions.openEditor);
    } else if (text == settings) {
        setShowSettings(true);
    } else if (text == checkForUpdates) {
        if (m_actions.canCheckForUpdates && m_actions.canCheckForUpdates())
            call(m_actions.checkForUpdates);
    } else if (text == quit) {
        call(m_actions.quit);
    }
    dismiss();
}

void MenuModel::dismiss()
{
    call(m_actions.dismiss);
}

void MenuModel::clickClearRow()
{
    m_keyboard.setClearAlert(true);
}

void MenuModel::cancelClear()
{
    m_keyboard.setClearAlert(false);
}

void MenuModel::confirmClear()
{
    call(m_actions.clearHistory);
    m_keyboard.setClearAlert(false);
}

void MenuModel::setShowSettings(bool shown)
{
    if (shown == m_showSettings)
        return;
    m_showSettings = shown;
    emit showSettingsChanged();
}

void MenuModel::setShowAdd(bool shown)
{
    if (shown == m_showAdd)
        return;
    m_showAdd = shown;
    emit showAddChanged();
}

void MenuModel::setDoPaste(bool paste)
{
    if (!paste) {
        m_doPaste = false;
        return;
    }
    m_doPaste = true;
    emit doPasteChanged();
    m_controls.set(MenuControls::give, false);
    m_doPaste = false;
    emit doPasteChanged();
    setPastePending(true);
    if (m_actions.closeWindow)
        m_actions.closeWindow();
    else
        dismiss();
}

} // namespace kestrova
