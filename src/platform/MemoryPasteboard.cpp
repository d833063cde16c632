#include "platform/MemoryPasteboard.h"

namespace kestrova {

std::optional<QString> MemoryPasteboard::string() const
{
    ++m_stringReads;
    return m_text;
}

void MemoryPasteboard::clearContents()
{
    m_text.reset();
    m_secret = false;
    ++m_changeCount;
}

void MemoryPasteboard::setString(const QString &text)
{
    m_text = text;
    m_secret = false;
    ++m_changeCount;
}

void MemoryPasteboard::setExternal(const std::optional<QString> &text, bool secret)
{
    m_text = text;
    m_secret = secret;
    ++m_changeCount;
}

} // namespace kestrova
