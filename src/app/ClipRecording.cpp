#include "app/ClipRecording.h"

#include "model/ObjectContext.h"
#include "model/PersistenceController.h"
#include "model/TextLimit.h"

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
    m_thread.setExpiryTimeout(-1); // the kept context stays on the thread that made it
    m_thread.setObjectName(QStringLiteral("clip recordings"));
    m_idle.setSingleShot(true);
    m_idle.setInterval(keepContextMs);
    QObject::connect(&m_idle, &QTimer::timeout, [this] { releaseContext(); });
}

ClipRecordingQueue::~ClipRecordingQueue()
{
    releaseContext();
    waitForDone();
}

void ClipRecordingQueue::record(const QString &text, int limit, const QString &device)
{
    if (!fitsTextLimit(text)) {
        qWarning("history: a copied text of %lld bytes is not recorded: it is larger than %s, the largest text "
                 "Kestrova keeps",
                 static_cast<long long>(utf8Size(text)), qPrintable(maxTextSize()));
        return;
    }
    m_idle.start();
    m_thread.start([this, text, limit, device] {
        if (!m_context || m_context->refresh(Entity::Clip))
            m_context = m_controller.newBackgroundContext();
        // A failed save is dropped: the text is lost from the history, the store is untouched,
        // and the context, which still holds the unsaved recording, with it.
        if (recordClip(*m_context, text, limit, device))
            m_context.reset();
    });
}

void ClipRecordingQueue::waitForDone()
{
    m_thread.waitForDone();
}

void ClipRecordingQueue::releaseContext()
{
    m_thread.start([this] { m_context.reset(); });
}

} // namespace kestrova
