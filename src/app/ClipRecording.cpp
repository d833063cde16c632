#include "app/ClipRecording.h"

#include "model/ObjectContext.h"
#include "model/PersistenceController.h"

#include <QUuid>

namespace kestrova {

SaveError recordClip(ObjectContext &context, const QString &text, int limit, const QString &device)
{
    int position = 1;
    for (const ClipPtr &clip : context.fetchClips().valueOr({})) {
        if (++position > limit)
            context.remove(clip);
        else
            clip->setPosition(position);
    }
    const ClipPtr clip = context.insertClip();
    clip->setId(QUuid::createUuid());
    clip->setContent(text);
    clip->setPosition(1);
    clip->setDevice(device);
    return context.save();
}

ClipRecordingQueue::ClipRecordingQueue(PersistenceController &controller)
    : m_controller(controller)
{
    m_thread.setMaxThreadCount(1);
    m_thread.setObjectName(QStringLiteral("clip recordings"));
}

ClipRecordingQueue::~ClipRecordingQueue()
{
    waitForDone();
}

void ClipRecordingQueue::record(const QString &text, int limit, const QString &device)
{
    m_thread.start([this, text, limit, device] {
        const std::unique_ptr<ObjectContext> context = m_controller.newBackgroundContext();
        // A failed save is dropped: the text is lost from the history, the store is untouched.
        (void)recordClip(*context, text, limit, device);
    });
}

void ClipRecordingQueue::waitForDone()
{
    m_thread.waitForDone();
}

} // namespace kestrova
