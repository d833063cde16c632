#pragma once

#include "model/SnippetNode.h"

#include <QList>

#include <vector>

namespace kestrova {

// The library in `order` as the paste menu groups it, with what every tree of it shares:
// each record's folder flag and each folder's members. Made once per change of the records;
// a tree for a search is then built from it at every keystroke.
//
// Without a search a folder holds the snippets that follow it up to the next folder, and the
// snippets before the first folder stand above all folders. With a search: first every
// matching snippet in `order`, wherever it stands, then every matching folder with all its
// members, matching or not; folders that don't match drop out with their members. Every node
// is built closed (expanded false). A copy shares its nodes with the original.
class SnippetLibrary
{
public:
    SnippetLibrary() = default;
    explicit SnippetLibrary(QList<SnippetPtr> items);

    const QList<SnippetPtr> &items() const { return m_items; }
    // Whether it was made of these records, in this order, each one still a folder or not as
    // it was then: whether SnippetLibrary(items) would build the same trees.
    bool holds(const QList<SnippetPtr> &items) const;
    // The tree without a search.
    const QList<SnippetNode> &unfiltered() const { return m_unfiltered; }
    // The tree for a search; `matches` holds one flag per record.
    QList<SnippetNode> filtered(const std::vector<bool> &matches) const;

private:
    qsizetype membersAfter(qsizetype folder) const;

    QList<SnippetPtr> m_items;
    std::vector<bool> m_isFolder;
    QList<SnippetNode> m_unfiltered;
    // For each folder record, in order: its node in m_unfiltered.
    std::vector<qsizetype> m_folderNodes;
};

// The rows the keys move over: each top-level node, followed by its members when
// `openItemsList` holds a node equal to it. Points into `tree`.
QList<const SnippetNode *> visibleOrder(const QList<SnippetNode> &tree, const QList<SnippetNode> &openItemsList);

} // namespace kestrova
