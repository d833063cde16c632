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

bool Snippet::storeText(CompactTexts::Part part, Present bit, const std::optional<QString> &value)
{
    const bool wasPresent = (m_present & bit) != 0;
    const bool changed = m_texts.set(part, value ? QStringView(*value) : QStringView());
    m_present = value ? quint8(m_present | bit) : quint8(m_present & ~bit);
    return changed || wasPresent != value.has_value();
}

bool Snippet::storeFolder(std::optional<QString> value)
{
    if (inFolder() == value)
        return false;
    m_inFolder = value ? std::make_unique<QString>(std::move(*value)) : nullptr;
    return true;
}

void Snippet::setId(std::optional<QUuid> id)
{
    if (store(m_id, hasId, id))
        didChange(A::id);
}

void Snippet::setTitle(std::optional<QString> title)
{
    if (!storeText(CompactTexts::First, hasTitle, title))
        return;
    ++m_textRevision;
    didChange(A::title);
}

void Snippet::setContent(std::optional<QString> content)
{
    if (!storeText(CompactTexts::Second, hasContent, content))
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
    if (storeFolder(std::move(inFolder)))
        didChange(A::inFolder);
}

QVariant Snippet::value(int attribute) const
{
    switch (attribute) {
    case A::id: return variant(m_id, hasId);
    case A::title: return values::toVariant(title());
    case A::content: return values::toVariant(content());
    case A::isFolder: return m_isFolder;
    case A::expanded: return m_expanded;
    case A::order: return m_order;
    case A::timestamp: return variant(m_timestamp, hasTimestamp);
    case A::inFolder: return values::toVariant(inFolder());
    }
    return {};
}

void Snippet::assign(int attribute, const QVariant &value)
{
    switch (attribute) {
    case A::id: store(m_id, hasId, values::toUuid(value)); break;
    case A::title: m_textRevision += storeText(CompactTexts::First, hasTitle, values::toText(value)) ? 1 : 0; break;
    case A::content: m_textRevision += storeText(CompactTexts::Second, hasContent, values::toText(value)) ? 1 : 0; break;
    case A::isFolder: m_isFolder = value.toBool(); break;
    case A::expanded: m_expanded = value.toBool(); break;
    case A::order: m_order = value.toInt(); break;
    case A::timestamp: store(m_timestamp, hasTimestamp, values::toDate(value)); break;
    case A::inFolder: storeFolder(values::toText(value)); break;
    }
}

} // namespace kestrova
