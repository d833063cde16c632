#include "platform/Compositor.h"

namespace kestrova {

MemoryCompositor::MemoryCompositor(bool running, QObject *parent)
    : Compositor(parent)
    , m_running(running)
{
}

void MemoryCompositor::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    emit runningChanged(running);
}

} // namespace kestrova
