#include "model/Record.h"

#include "model/ObjectContext.h"

namespace kestrova {

Record::~Record() = default;

void Record::setValue(int attribute, const QVariant &value)
{
    if (this->value(attribute) == value && this->value(attribute).isNull() == value.isNull())
        return;
    assign(attribute, value);
    didChange(attribute);
}

void Record::didChange(int attribute)
{
    m_changed = quint16(m_changed | (1u << attribute));
    if (m_context)
        m_context->recordDidChange(*this);
}

} // namespace kestrova
