#include "menu/SnippetMenuCache.h"

namespace kestrova {

void SnippetMenuCache::update(const QList<SnippetPtr> &records)
{
    m_search.update(records);
    if (!m_library.holds(records))
        m_library = SnippetLibrary(records);
}

} // namespace kestrova
