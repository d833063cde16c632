#include "model/LiveQuery.h"

#include "model/ObjectContext.h"

#include <QMetaObject>

namespace kestrova {

LiveQuery::LiveQuery(ObjectContext &context, Entity entity, QObject *parent)
    : QObject(parent)
    , m_context(&context)
    , m_entity(entity)
{
    connect(&context, &ObjectContext::objectsChanged, this, &LiveQuery::contextChanged);
}

const QList<RecordPtr> &LiveQuery::records() const
{
    if (m_stale)
        refresh();
    return m_records;
}

QList<SnippetPtr> LiveQuery::snippets() const
{
    QList<SnippetPtr> result;
    if (m_entity != Entity::Snippet)
        return result;
    result.reserve(records().size());
    for (const RecordPtr &record : records())
        result.append(std::static_pointer_cast<Snippet>(record));
    return result;
}

QList<ClipPtr> LiveQuery::clips() const
{
    QList<ClipPtr> result;
    if (m_entity != Entity::Clip)
        return result;
    result.reserve(records().size());
    for (const RecordPtr &record : records())
        result.append(std::static_pointer_cast<Clip>(record));
    return result;
}

std::optional<StoreError> LiveQuery::error() const
{
    if (m_stale)
        refresh();
    return m_error;
}

void LiveQuery::refresh() const
{
    m_stale = false;
    if (!m_context) {
        m_records.clear();
        return;
    }
    auto fetched = m_context->fetch(m_entity);
    m_error = fetched ? std::nullopt : std::optional<StoreError>(fetched.error());
    m_records = fetched.valueOr({});
}

void LiveQuery::contextChanged(Entity entity)
{
    if (entity != m_entity)
        return;
    m_stale = true;
    if (m_notifyPending)
        return;
    m_notifyPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_notifyPending = false;
            emit changed();
        },
        Qt::QueuedConnection);
}

} // namespace kestrova
