#pragma once

#include "model/Snippet.h"

#include <QList>

#include <optional>

namespace kestrova {

// A node of the snippet tree shown by the paste menu and the editor: a value, copied freely,
// that refers to its record without owning its place in the context.
struct SnippetNode
{
    SnippetNode(SnippetPtr snippet, std::optional<QList<SnippetNode>> list = std::nullopt, bool expanded = false);

    SnippetPtr snippet;
    std::optional<QList<SnippetNode>> list; // member nodes of a folder node; absent on a snippet node
    bool expanded = false;

    // The node's identity: its record's id.
    std::optional<QUuid> id() const;

    // Equal when both refer to the same record object (not merely equal attributes), their
    // lists are equal (both absent, or pairwise equal) and their expanded flags are equal.
    friend bool operator==(const SnippetNode &a, const SnippetNode &b);
};

} // namespace kestrova
