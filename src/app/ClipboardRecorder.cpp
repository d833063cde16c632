#include "app/ClipboardRecorder.h"

#include <QTimer>

namespace kestrova {

std::unique_ptr<QObject> everySecond(std::function<void()> poll)
{
    auto timer = std::make_unique<QTimer>();
    timer->setTimerType(Qt::CoarseTimer);
    timer->setInterval(std::chrono::seconds(1));
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(poll));
    timer->start();
    return timer;
}

ClipboardRecorder::ClipboardRecorder(Pasteboard &pasteboard, Record record, WakeUps wakeUps)
    : m_pasteboard(pasteboard)
    , m_record(std::move(record))
    , m_wakeUps(std::move(wakeUps))
{
}

void ClipboardRecorder::start()
{
    if (m_monitor)
        return;
    m_monitor.emplace(Task{m_pasteboard.changeCount(), nullptr});
    m_monitor->wakeUps = m_pasteboard.watchChanges([this](const PasteboardChange &change) { take(change); });
    if (!m_monitor->wakeUps)
        m_monitor->wakeUps = m_wakeUps([this] { poll(); });
}

void ClipboardRecorder::stop()
{
    m_monitor.reset();
}

void ClipboardRecorder::poll()
{
    if (!m_monitor || m_pasteboard.changeCount() == m_monitor->lastCount)
        return;
    const std::optional<QString> text = m_pasteboard.string();
    take(PasteboardChange{text, text && !text->isEmpty() && m_pasteboard.isSecret()});
}

void ClipboardRecorder::take(const PasteboardChange &change)
{
    if (!m_monitor)
        return;
    m_monitor->lastCount = m_pasteboard.changeCount();
    if (change.text && !change.text->isEmpty() && !change.secret)
        m_record(*change.text);
}

} // namespace kestrova
