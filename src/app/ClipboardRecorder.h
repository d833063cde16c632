#pragma once

#include "platform/Pasteboard.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kestrova {

// What wakes a running recorder where the pasteboard tells no changes. Called at each start
// with the poll to run; the handle it returns lives as long as the task and stops the wake-ups
// when destroyed. The program then wakes the recorder once a second (everySecond); tests wake
// it by hand.
using WakeUps = std::function<std::unique_ptr<QObject>(std::function<void()> poll)>;

// A timer on the calling (main) thread that runs poll every second, the first time one second
// from now. Coarse, so the idle program shares its wake-ups with the rest of the desktop.
std::unique_ptr<QObject> everySecond(std::function<void()> poll);

// Watches the pasteboard while started and hands every newly copied text to record, on the
// main thread. Where the pasteboard tells its changes, each is recorded as it comes, so copies
// made in quick succession are all recorded, in order, and an idle recorder runs no timer.
// Elsewhere it polls: a poll that finds the change count unchanged asks the clipboard owner
// nothing, and only the last of the copies between two polls is seen. Empty text, secret-marked
// text and contents without text consume the change unrecorded.
class ClipboardRecorder
{
public:
    using Record = std::function<void(const QString &text)>;

    ClipboardRecorder(Pasteboard &pasteboard, Record record, WakeUps wakeUps = everySecond);

    // Starts watching against the current change count, so what was copied before is never
    // recorded. Does nothing while already running.
    void start();
    // Stops watching; recorded entries stay.
    void stop();
    bool isRunning() const { return m_monitor.has_value(); }

private:
    struct Task
    {
        qint64 lastCount = 0;
        std::unique_ptr<QObject> wakeUps;
    };

    void poll();
    void take(const PasteboardChange &change);

    Pasteboard &m_pasteboard;
    Record m_record;
    WakeUps m_wakeUps;
    std::optional<Task> m_monitor;
};

} // namespace kestrova
