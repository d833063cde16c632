#include "app/VisualEffect.h"

#include "platform/x11/X11Connection.h"

#include <QPainter>
#include <QPainterPath>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace kestrova {

namespace {
constexpr int translucentAlpha = 232;
}

VisualEffect::VisualEffect(QWidget *parent)
    : QWidget(parent)
    , m_translucent(wantsTranslucency())
{
    setAttribute(Qt::WA_StyledBackground, false);
}

bool VisualEffect::wantsTranslucency()
{
    xcb_connection_t *connection = x11::connection();
    if (!connection)
        return false;
    static constexpr char name[] = "_NET_WM_CM_S0";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    return owner && owner->owner != XCB_NONE;
}

void VisualEffect::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor colour = palette().color(QPalette::Window);
    if (m_translucent)
        colour.setAlpha(translucentAlpha);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), colour);
}

} // namespace kestrova
