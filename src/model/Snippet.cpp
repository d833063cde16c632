#include "model/Snippet.h"

#include "model/RecordValues.h"

namespace kestrova {

namespace A = SnippetAttribute;

template <typename T>
bool Snippet::store(T &field, Present bit, std::optional<T> value)
{
    const bool present = (m_present & bit) != 0;
    if (present == value.has_value() && (!present || field == *value))
        return false;
    field = value ? std::move(*value) : T();
    m_present = value ? quint8(m_present | bit) : quint8(m_present & ~bit);
    return true;
}

void Snippet::setId(std::optional<QUuid> id)
{
    if (store(m_id, hasId, id))
        didChange(A::id);
}

void Snippet::setTitle(std::optional<QString> title)
{
    if (!store(m_title, hasTitle, std::move(title)))
        return;
    ++m_textRevision;
    didChange(A::title);
}

void Snippet::setContent(std::optional<QString> content)
{
    if (!store(m_content, hasContent, std::move(content)))
        return;
    ++m_textRevision;
    didChange(A::content);
}

void Snippet::setIsFolder(bool isFolder)
{
    update(m_isFolder, isFolder, A::isFolder);
}

void Snippet::setExpanded(bool expanded)
{
    update(m_expanded, expanded, A::expanded);
}

qint16 Snippet::order() const
{
    return values::clamp16(m_order);
}

void Snippet::setOrder(int order)
{
    update(m_order, order, A::order);
}

void Snippet::setTimestamp(std::optional<QDateTime> timestamp)
{
    if (store(m_timestamp, hasTimestamp, std::move(timestamp)))
        didChange(A::timestamp);
}

void Snippet::setInFolder(std::optional<QString> inFolder)
{
    if (store(m_inFolder, hasInFolder, std::move(inFolder)))
        didChange(A::inFolder);
}

QVariant Snippet::value(int attribute) const
{
    switch (attribute) {
    case A::id: return variant(m_id, hasId);
    case A::title: return variant(m_title, hasTitle);
    case A::content: return variant(m_content, hasContent);
    case A::isFolder: return m_isFolder;
    case A::expanded: return m_expanded;
    case A::order: return m_order;
    case A::timestamp: return variant(m_timestamp, hasTimestamp);
    case A::inFolder: return variant(m_inFolder, hasInFolder);
    }
    return {};
}

void Snippet::assign(int attribute, const QVariant &value)
{
    switch (attribute) {
    case A::id: store(m_id, hasId, values::toUuid(value)); break;
    case A::title: m_textRevision += store(m_title, hasTitle, values::toText(value)) ? 1 : 0; break;
    case A::content: m_textRevision += store(m_content, hasContent, values::toText(value)) ? 1 : 0; break;
    case A::isFolder: m_isFolder = value.toBool(); break;
    case A::expanded: m_expanded = value.toBool(); break;
    case A::order: m_order = value.toInt(); break;
    case A::timestamp: store(m_timestamp, hasTimestamp, values::toDate(value)); break;
    case A::inFolder: store(m_inFolder, hasInFolder, values::toText(value)); break;
    }
}

} // namespace kestrova
