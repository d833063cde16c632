#pragma once

#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace kestrova {

class PanelKeyboard;
class PointerPlacement;

// The borderless panel the paste menu opens in. It is an X11 popup, as menus are: an
// override-redirect window above every other window (full-screen ones included) that grabs
// keyboard and pointer, so the keys reach it while the application in front stays the active
// window and keeps its input focus. Losing the grab is losing the keyboard: a click outside,
// Escape or close() hide it and emit resignedKey(). One panel lives as long as the program and
// shows a new content at every opening, in the same native window: a close only hides it. It has
// no frame, so it can't be resized or moved.
//
// The content may change its size while shown (a popover opening beside the menu): the panel
// follows its size hint and its mask, and keeps the content's "anchorOffset" property (a QPoint,
// default (0, 0)) at the point given to setFrameTopLeftPoint().
class FloatingPanel : public QWidget
{
    Q_OBJECT
public:
    // isPresented: the owner's flag, true while the panel is shown. keyboard takes the keys for
    // the panel as it shows; placement, when given, keeps it where it was put on window managers
    // that place windows themselves. The content paints the whole panel (see VisualEffect).
    FloatingPanel(const QRect &contentRect, bool &isPresented, PanelKeyboard &keyboard,
                  PointerPlacement *placement = nullptr, QWidget *parent = nullptr);
    ~FloatingPanel() override;

    // Takes ownership of content and replaces (and deletes) the previous one; null empties the panel.
    void setContent(QWidget *content);
    QWidget *contentView() const { return m_content; }

    void setFrameTopLeftPoint(QPoint topLeft);
    // Shows the panel above everything; it takes the keyboard (makeKeyWindow is the same act on
    // X11, where a popup's grab comes with its mapping).
    void orderFront();
    void makeKeyWindow();
    bool isKeyWindow() const;

signals:
    // The panel lost the keyboard and is gone from the screen.
    void resignedKey();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void followContent();
    // Moved away by the window manager, with requests to put it back still left.
    bool isOutOfPlace() const;
    void keepPlace();

    bool &m_isPresented;
    PanelKeyboard &m_keyboard;
    QPointer<QWidget> m_content;
    QPoint m_anchor;
    PointerPlacement *m_placement;
    QPoint m_wantedTopLeft; // of the window, as last set
    int m_placeRequests = 0; // asked of the window manager since then
    QTimer m_placeCheck;
    // A focused panel may open under a pointer that has not moved (it opens centred when the
    // pointer's place is unknown): its rows
    // ignore the pointer until it moves, or they would take the keyboard's place.
    bool m_pointerStill = false;
    // A panel that takes the focus: whether it had it since it showed, and how long it waits.
    bool m_hadFocus = false;
    QTimer m_focusBound;
    std::optional<QPoint> m_stillAt;
    // A popup panel shown again while the toolkit makes final the loss of the focus of its
    // previous showing; until the focus window has changed.
    bool m_staleFocusLoss = false;
};

} // namespace kestrova
