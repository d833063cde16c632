#pragma once

#include <QObject>

namespace kestrova {

// Whether a compositor draws this desktop, so that a window may be translucent: without one, what
// a window leaves transparent shows black.
class Compositor : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isRunning() const = 0;

signals:
    // A compositor started or stopped.
    void runningChanged(bool running);
};

// A desktop of our own (tests): the compositor runs when told so.
class MemoryCompositor : public Compositor
{
    Q_OBJECT
public:
    explicit MemoryCompositor(bool running = false, QObject *parent = nullptr);

    bool isRunning() const override { return m_running; }
    void setRunning(bool running);

private:
    bool m_running;
};

} // namespace kestrova
