#include "app/FloatingPanel.h"

#include "platform/PanelKeyboard.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWindow>

namespace kestrova {

FloatingPanel::FloatingPanel(const QRect &contentRect, bool &isPresented, PanelKeyboard &keyboard, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint)
    , m_isPresented(isPresented)
    , m_keyboard(keyboard)
    , m_anchor(contentRect.topLeft())
{
    // Always a window with an alpha channel: the content's background paints every pixel, see-through
    // or opaque as the compositor comes and goes, and a window can't change its visual once created.
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(contentRect);
    setFocusPolicy(Qt::StrongFocus);
    // Created now, so the first opening maps an existing window instead of creating one.
    winId();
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
    show();
    raise();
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
    return isVisible() && QApplication::activePopupWidget() == this;
}

bool FloatingPanel::event(QEvent *event)
{
    // The content asks for another size (updateGeometry() posts this to its parent).
    if (event->type() == QEvent::LayoutRequest)
        followContent();
    return QWidget::event(event);
}

void FloatingPanel::followContent()
{
    if (!m_content) {
        move(m_anchor);
        return;
    }
    const QSize size = m_content->sizeHint().expandedTo(m_content->minimumSizeHint());
    m_content->resize(size);
    const QPoint offset = m_content->property("anchorOffset").toPoint();
    setGeometry(QRect(m_anchor - offset, size));
    if (m_content->mask().isEmpty())
        clearMask();
    else
        setMask(m_content->mask());
}

void FloatingPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FloatingPanel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_isPresented = false;
    emit resignedKey();
}

} // namespace kestrova
