#include "model/Clip.h"

#include "model/RecordValues.h"

namespace kestrova {

namespace A = ClipAttribute;

void Clip::setId(std::optional<QUuid> id)
{
    update(m_id, id, A::id);
}

void Clip::setContent(std::optional<QString> content)
{
    update(m_content, std::move(content), A::content);
}

qint16 Clip::position() const
{
    return values::clamp16(m_position);
}

void Clip::setPosition(int position)
{
    update(m_position, position, A::position);
}

void Clip::setDevice(std::optional<QString> device)
{
    update(m_device, std::move(device), A::device);
}

QVariant Clip::value(int attribute) const
{
    switch (attribute) {
    case A::id: return values::toVariant(m_id);
    case A::content: return values::toVariant(m_content);
    case A::position: return m_position;
    case A::device: return values::toVariant(m_device);
    }
    return {};
}

void Clip::assign(int attribute, const QVariant &value)
{
    switch (attribute) {
    case A::id: m_id = values::toUuid(value); break;
    case A::content: m_content = values::toText(value); break;
    case A::position: m_position = value.toInt(); break;
    case A::device: m_device = values::toText(value); break;
    }
}

} // namespace kestrova
