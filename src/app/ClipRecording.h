#pragma once

#include "model/StoreError.h"

#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <memory>

namespace kestrova {

class ObjectContext;
class PersistenceController;

// Records text as the newest clip in context and saves: the older clips are renumbered 2, 3, …
// and trimmed so that at most limit clips remain, the new one included; the new clip gets a
// new id, position 1 and the device identifier. A failed fetch of the older clips records the
// new one alone; a failed save writes nothing and is returned.
SaveError recordClip(ObjectContext &context, const QString &text, int limit, const QString &device);

// Runs recordings one after another on one background thread, each in a private context of
// the container that sees what the previous recording saved, so two recordings never number
// a clip alike or revive a clip the other trimmed. Their saves reach the view context through
// the container's merge.
//
// The context is kept from one recording to the next, brought up to date from the change
// history with what others saved in between (a copy then costs no reading of the whole
// history), and let go after a while without copies.
class ClipRecordingQueue
{
public:
    static constexpr int keepContextMs = 30000;

    explicit ClipRecordingQueue(PersistenceController &controller);
    // Waits for the recordings still queued.
    ~ClipRecordingQueue();

    // Called on the main thread; returns at once. A failed save loses the text from the history.
    void record(const QString &text, int limit, const QString &device);
    // Blocks until every queued recording has been saved (or has failed).
    void waitForDone();

private:
    void releaseContext();

    PersistenceController &m_controller;
    QThreadPool m_thread;
    std::unique_ptr<ObjectContext> m_context; // used on m_thread only
    QTimer m_idle;
};

} // namespace kestrova
