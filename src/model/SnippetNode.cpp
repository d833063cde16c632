#include "model/SnippetNode.h"

namespace kestrova {

SnippetNode::SnippetNode(SnippetPtr snippet_, std::optional<QList<SnippetNode>> list_, bool expanded_)
    : snippet(std::move(snippet_))
    , list(std::move(list_))
    , expanded(expanded_)
{
}

std::optional<QUuid> SnippetNode::id() const
{
    return snippet ? snippet->id() : std::nullopt;
}

bool operator==(const SnippetNode &a, const SnippetNode &b)
{
    return a.snippet == b.snippet && a.expanded == b.expanded && a.list == b.list;
}

} // namespace kestrova
