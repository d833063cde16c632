#pragma once

#include "platform/DesktopSession.h"

#include <QLabel>

namespace kestrova {

class ShortcutStore;

// Says, below the shortcut recorders, which way this session serves the shortcuts, with the
// lines to add where the user binds them in a compositor's configuration (they follow the
// stored shortcuts, and can be selected and copied); hidden where there is nothing to say (X11).
class ShortcutWayLabel : public QLabel
{
    Q_OBJECT
public:
    ShortcutWayLabel(ShortcutStore &shortcuts, ShortcutWay way, const DesktopSession &session,
                     QWidget *parent = nullptr);

private:
    void refresh();

    ShortcutStore &m_shortcuts;
    ShortcutWay m_way;
    DesktopSession m_session;
};

} // namespace kestrova
