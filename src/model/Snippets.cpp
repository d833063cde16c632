#include "model/Snippets.h"

namespace kestrova {

Snippets::Snippets(SnippetPtr snippet_, std::optional<QList<Snippets>> list_, bool expanded_)
    : snippet(std::move(snippet_))
    , list(std::move(list_))
    , expanded(expanded_)
{
}

std::optional<QUuid> Snippets::id() const
{
    return snippet ? snippet->id() : std::nullopt;
}

bool operator==(const Snippets &a, const Snippets &b)
{
    return a.snippet == b.snippet && a.expanded == b.expanded && a.list == b.list;
}

} // namespace kestrova
