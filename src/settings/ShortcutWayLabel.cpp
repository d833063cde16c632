#include "settings/ShortcutWayLabel.h"

#include "platform/ShortcutStore.h"

namespace kestrova {

ShortcutWayLabel::ShortcutWayLabel(ShortcutStore &shortcuts, ShortcutWay way, const DesktopSession &session,
                                   QWidget *parent)
    : QLabel(parent)
    , m_shortcuts(shortcuts)
    , m_way(way)
    , m_session(session)
{
    setObjectName(QStringLiteral("shortcutWay"));
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    connect(&m_shortcuts, &ShortcutStore::shortcutChanged, this, &ShortcutWayLabel::refresh);
    refresh();
}

void ShortcutWayLabel::refresh()
{
    const std::optional<Shortcut> menu = m_shortcuts.shortcut(shortcuts::contextHotKey);
    const std::optional<Shortcut> add = m_shortcuts.shortcut(shortcuts::addHotKey);
    const QString text = shortcutWayText(m_way, m_session, menu ? &*menu : nullptr, add ? &*add : nullptr);
    setText(text);
    setVisible(!text.isEmpty());
}

} // namespace kestrova
