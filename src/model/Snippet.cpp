#include "model/Snippet.h"

#include "model/RecordValues.h"

namespace kestrova {

namespace A = SnippetAttribute;

void Snippet::setId(std::optional<QUuid> id)
{
    update(m_id, id, A::id);
}

void Snippet::setTitle(std::optional<QString> title)
{
    update(m_title, std::move(title), A::title);
}

void Snippet::setContent(std::optional<QString> content)
{
    update(m_content, std::move(content), A::content);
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
    update(m_timestamp, std::move(timestamp), A::timestamp);
}

void Snippet::setInFolder(std::optional<QString> inFolder)
{
    update(m_inFolder, std::move(inFolder), A::inFolder);
}

QVariant Snippet::value(int attribute) const
{
    switch (attribute) {
    case A::id: return values::toVariant(m_id);
    case A::title: return values::toVariant(m_title);
    case A::content: return values::toVariant(m_content);
    case A::isFolder: return m_isFolder;
    case A::expanded: return m_expanded;
    case A::order: return m_order;
    case A::timestamp: return values::toVariant(m_timestamp);
    case A::inFolder: return values::toVariant(m_inFolder);
    }
    return {};
}

void Snippet::assign(int attribute, const QVariant &value)
{
    switch (attribute) {
    case A::id: m_id = values::toUuid(value); break;
    case A::title: m_title = values::toText(value); break;
    case A::content: m_content = values::toText(value); break;
    case A::isFolder: m_isFolder = value.toBool(); break;
    case A::expanded: m_expanded = value.toBool(); break;
    case A::order: m_order = value.toInt(); break;
    case A::timestamp: m_timestamp = values::toDate(value); break;
    case A::inFolder: m_inFolder = values::toText(value); break;
    }
}

} // namespace kestrova
