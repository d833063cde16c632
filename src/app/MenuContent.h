#pragma once

#include "app/VisualEffect.h"

#include <functional>

namespace kestrova {

class MenuView;

// A menu window's content: the menu on the program's background, inside a one-pixel frame that
// follows the outline of the rows and the list beside them. Passes the menu's size, anchor
// ("anchorOffset", where the rows start) and mask on to the window, grown by the frame, and
// tells `resized` after each change once it is in a window.
class MenuContent : public VisualEffect
{
    Q_OBJECT
public:
    static constexpr int frameWidth = 1;

    MenuContent(MenuView *menu, const Compositor &compositor, std::function<void()> resized = {});

    // Where the menu's lists may go (MenuView::setRoom) when the content's top-left corner is at
    // topLeft on a screen whose usable area is available: the frame stays on the screen too.
    static QRect listRoom(const QRect &available, QPoint topLeft);

    MenuView *menu() const { return m_menu; }
    QSize sizeHint() const override;
    QPoint anchorOffset() const;

protected:
    bool event(QEvent *event) override;

private:
    void follow();

    MenuView *m_menu;
    std::function<void()> m_resized;
};

} // namespace kestrova
