#pragma once

#include "platform/ClipboardWatcher.h"

#include <QByteArray>

#include <memory>
#include <thread>

namespace kestrova {

// The CLIPBOARD selection followed through XFixes on an X connection and a thread of its own:
// each change is read as soon as the server tells it (its targets, the password manager's
// mark, then the text, INCR transfers included), and given up when the owner has not answered
// within answerLimitMs (or an INCR transfer stalls that long). Changes reach changed() in the
// order they happened; a later change never waits for more than the earlier ones' limits. An
// idle watcher sleeps in poll(): no timer runs unless a read waits for an answer.
class X11ClipboardWatcher : public ClipboardWatcher
{
    Q_OBJECT
public:
    static constexpr int answerLimitMs = 300;
    // A whole INCR transfer, however steadily it trickles in.
    static constexpr int transferLimitMs = 5000;

    // Watches the display named (DISPLAY when empty). Null when it cannot be reached or lacks
    // XFixes: the caller polls then.
    static std::unique_ptr<X11ClipboardWatcher> create(const QByteArray &display = {});
    ~X11ClipboardWatcher() override;

    void setReading(bool on) override;
    ClipboardContents readNow() override;

    class Reader; // what runs on the watcher's thread

private:
    explicit X11ClipboardWatcher(std::unique_ptr<Reader> reader);

    std::unique_ptr<Reader> m_reader;
    std::thread m_thread;
};

} // namespace kestrova
