#include "app/FloatingPanel.h"

#include "platform/PanelKeyboard.h"
#include "platform/PointerPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

namespace kestrova {

namespace {

// A popup that grabs the keyboard, or, where the session allows no grab, a tool window (the
// window manager keeps it floating above the others) that takes the focus.
Qt::WindowFlags panelFlags(const PanelKeyboard &keyboard)
{
    const Qt::WindowFlags kind = keyboard.takesFocus() ? Qt::Tool : Qt::Popup;
    return kind | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint;
}

} // namespace

namespace {

// How often the panel asks the window manager again to put it back where it belongs, for one
// place: a compositor that centres the window as it maps or grows moves it once each time.
constexpr int placeRequestBound = 8;
constexpr int placeCheckMs = 100;
// How long a panel that takes the focus waits for the desktop to give it.
constexpr int focusBoundMs = 5000;

} // namespace

FloatingPanel::FloatingPanel(const QRect &contentRect, bool &isPresented, PanelKeyboard &keyboard,
                             PointerPlacement *placement, QWidget *parent)
    : QWidget(parent, panelFlags(keyboard))
    , m_isPresented(isPresented)
    , m_keyboard(keyboard)
    , m_anchor(contentRect.topLeft())
    , m_placement(placement)
    , m_wantedTopLeft(contentRect.topLeft())
    , m_focusBound(this)
{
    // Always a window with an alpha channel: the content's background paints every pixel, see-through
    // or opaque as the compositor comes and goes, and a window can't change its visual once created.
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(contentRect);
    setFocusPolicy(Qt::StrongFocus);
    // A window manager may take a move and then put the panel back where it had it, with no
    // new event of ours in between: the place is checked again a little later.
    m_placeCheck.setSingleShot(true);
    m_placeCheck.setInterval(placeCheckMs);
    connect(&m_placeCheck, &QTimer::timeout, this, [this] {
        if (isOutOfPlace())
            keepPlace();
    });
    // A panel the desktop never gives the keyboard can take no key, not even Escape: it goes.
    m_focusBound.setObjectName(QStringLiteral("focusBound"));
    m_focusBound.setSingleShot(true);
    m_focusBound.setInterval(focusBoundMs);
    connect(&m_focusBound, &QTimer::timeout, this, [this] {
        // On XWayland the toolkit calls the panel active as it maps, at its own request: the
        // keyboard's record of the window system's focus must agree.
        if (isVisible() && !(m_hadFocus && m_keyboard.focusGiven(*windowHandle())))
            close();
    });
    // Created now, so the first opening maps an existing window instead of creating one.
    winId();
    windowHandle()->installEventFilter(this);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { m_staleFocusLoss = false; });
}

FloatingPanel::~FloatingPanel() = default;

void FloatingPanel::setContent(QWidget *content)
{
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    if (!content) {
        clearMask();
        return;
    }
    content->setParent(this);
    content->move(0, 0);
    content->show();
    followContent();
    if (isVisible())
        content->setFocus(Qt::PopupFocusReason);
}

void FloatingPanel::setFrameTopLeftPoint(QPoint topLeft)
{
    m_anchor = topLeft;
    followContent();
}

void FloatingPanel::orderFront()
{
    m_staleFocusLoss = false;
    if (m_keyboard.takesFocus() && !isVisible()) {
        m_hadFocus = false;
        m_focusBound.start();
        m_pointerStill = true;
        m_stillAt.reset();
        qApp->installEventFilter(this);
    }
    show();
    raise();
    keepPlace();
    // Now, not when Qt takes the popup's grab once the mapping is done: keys typed in between
    // would still go to the application in front.
    m_keyboard.grab(*windowHandle());
}

void FloatingPanel::makeKeyWindow()
{
    // No activateWindow(): that would move the X input focus to us. The popup's grab brings the
    // keys here while the front application keeps its focus and active state.
    if (m_content)
        m_content->setFocus(Qt::PopupFocusReason);
    m_isPresented = true;
}

bool FloatingPanel::isKeyWindow() const
{
    if (m_keyboard.takesFocus())
        return isVisible() && isActiveWindow();
    return isVisible() && QApplication::activePopupWidget() == this;
}

bool FloatingPanel::event(QEvent *event)
{
    // A panel that took the focus has lost the keyboard when it loses the focus. Only a focus it
    // had since it showed: the loss of the focus of its previous showing may still arrive now,
    // even after the toolkit called the panel active at its own request for the focus.
    if (event->type() == QEvent::WindowActivate && isVisible())
        m_hadFocus = true;
    if (event->type() == QEvent::WindowDeactivate && m_keyboard.takesFocus() && isVisible() && m_hadFocus
        && m_keyboard.focusTaken(*windowHandle()))
        close();
    // The content asks for another size (updateGeometry() posts this to its parent).
    if (event->type() == QEvent::LayoutRequest)
        followContent();
    // The window manager put the panel elsewhere (centred it as it mapped or grew).
    if (event->type() == QEvent::Move && isOutOfPlace())
        keepPlace();
    return QWidget::event(event);
}

bool FloatingPanel::isOutOfPlace() const
{
    return isVisible() && pos() != m_wantedTopLeft && m_placeRequests < placeRequestBound;
}

void FloatingPanel::keepPlace()
{
    if (!m_placement || !isVisible() || !windowHandle())
        return;
    ++m_placeRequests;
    m_placement->moveWindow(*windowHandle(), m_wantedTopLeft);
    m_placeCheck.start();
}

void FloatingPanel::followContent()
{
    m_placeRequests = 0;
    if (!m_content) {
        m_wantedTopLeft = m_anchor;
        move(m_anchor);
        return;
    }
    const QSize size = m_content->sizeHint().expandedTo(m_content->minimumSizeHint());
    m_content->resize(size);
    const QPoint offset = m_content->property("anchorOffset").toPoint();
    m_wantedTopLeft = m_anchor - offset;
    const QRect geometry(m_wantedTopLeft, size);
    const QRegion shape = m_content->mask();
    // The window's shape and place change in two requests, and the server tells a pointer that
    // finds itself outside the shape in between that it left: the row under it would take that
    // for the user moving away (and close the list it just opened). Between the two, the window
    // takes both shapes, which hold the rows in both places.
    if (isVisible() && geometry != this->geometry() && !mask().isEmpty() && !shape.isEmpty())
        setMask(mask().united(shape));
    setGeometry(geometry);
    keepPlace();
    if (shape.isEmpty())
        clearMask();
    else
        setMask(shape);
}

void FloatingPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// A popup closes at a press outside its rectangle. The panel is shaped to its rows and the list
// beside them: a press inside the rectangle but outside the shape (on the window or the tray
// icon seen there) is outside the panel too, and would otherwise be swallowed by its grab.
void FloatingPanel::mousePressEvent(QMouseEvent *event)
{
    if (!mask().isEmpty() && !mask().contains(event->position().toPoint())) {
        close();
        return;
    }
    QWidget::mousePressEvent(event);
}

bool FloatingPanel::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // The toolkit takes a popup's grab of the keyboard for the focus, the grab's end for its loss,
    // and makes that loss final only a moment later, closing every popup as the program goes
    // inactive. A panel shown again within that moment would close at once, its grab and the
    // chord's key-up gone with it: that close is refused (the toolkit tries it a number of times).
    if (type == QEvent::FocusOut && watched == windowHandle() && isVisible() && !m_keyboard.takesFocus()
        && !QGuiApplication::focusWindow())
        m_staleFocusLoss = true;
    // A close that reaches the window destroys it, and the next opening would map a new one (a
    // new window for the window manager to place and stack): the panel only hides. Taken as
    // done, not refused, or the application's quit, which closes every window first, would stop.
    if (type == QEvent::Close && watched == windowHandle()) {
        if (m_staleFocusLoss) {
            event->ignore();
            return true;
        }
        hide();
        return true;
    }
    if (!m_pointerStill || (type != QEvent::Enter && type != QEvent::HoverEnter && type != QEvent::HoverMove
                            && type != QEvent::MouseMove))
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return false;
    if (type == QEvent::MouseMove) {
        const QPoint at = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        if (!m_stillAt)
            m_stillAt = at;
        else if (at != *m_stillAt)
            m_pointerStill = false;
    }
    return m_pointerStill;
}

void FloatingPanel::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
    m_isPresented = false;
    emit resignedKey();
}

} // namespace kestrova
