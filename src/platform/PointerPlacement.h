#pragma once

#include <QPoint>

#include <optional>

class QWindow;

namespace kestrova {

// Where the pointer is, and what it takes to put a window next to it. On X11 both are plain;
// in a Wayland session a client can't ask where the pointer is, and the window manager may
// place our windows itself.
class PointerPlacement
{
public:
    virtual ~PointerPlacement() = default;

    // The pointer's position in screen coordinates; none when the session doesn't tell it.
    virtual std::optional<QPoint> pointer() = 0;
    // Asks that a shown window's top-left corner be at topLeft where the window's own move is not
    // honoured (a compositor that centres floating windows); nothing to do elsewhere.
    virtual void moveWindow(QWindow &window, QPoint topLeft) = 0;
};

// The toolkit's pointer, the window's own move (X11, tests).
class CursorPointerPlacement : public PointerPlacement
{
public:
    std::optional<QPoint> pointer() override;
    void moveWindow(QWindow &, QPoint) override {}
};

// A pointer whose position is set (tests); none until then.
class MemoryPointerPlacement : public PointerPlacement
{
public:
    std::optional<QPoint> pointer() override { return m_pointer; }
    void moveWindow(QWindow &, QPoint) override {}
    void setPointer(std::optional<QPoint> pointer) { m_pointer = pointer; }

private:
    std::optional<QPoint> m_pointer;
};

} // namespace kestrova
