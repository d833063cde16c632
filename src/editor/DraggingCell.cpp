#include "editor/DraggingCell.h"

namespace kestrova {

void DraggingCell::set(SnippetPtr value)
{
    if (value == m_value)
        return;
    m_value = std::move(value);
    emit changed();
}

} // namespace kestrova
