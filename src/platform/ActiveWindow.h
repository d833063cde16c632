#pragma once

#include <QString>

namespace kestrova {

// The window the user works in, as it was before one of our windows opened.
struct FrontWindow
{
    quint32 window = 0;      // the top-level window (the window manager's active window)
    quint32 focus = 0;       // the window inside it that had the keyboard focus
    QString instanceName;    // WM_CLASS, first part
    QString className;       // WM_CLASS, second part

    bool isValid() const { return window != 0 || focus != 0; }
};

// Finds the front window and gives it the keyboard back.
class ActiveWindow
{
public:
    virtual ~ActiveWindow() = default;

    // The window in front right now; invalid when there is none.
    virtual FrontWindow front() const = 0;
    // Gives front the keyboard focus again if it lost it; nothing when it still has it.
    virtual void refocus(const FrontWindow &front) = 0;
};

// A desktop of our own (tests): the front window is whatever was set last.
class MemoryActiveWindow : public ActiveWindow
{
public:
    FrontWindow front() const override { return m_front; }
    void refocus(const FrontWindow &front) override
    {
        m_front = front;
        ++m_refocusCount;
    }

    void setFront(const FrontWindow &front) { m_front = front; }
    int refocusCount() const { return m_refocusCount; }

private:
    FrontWindow m_front;
    int m_refocusCount = 0;
};

} // namespace kestrova
