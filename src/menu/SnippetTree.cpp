#include "menu/SnippetTree.h"

#include <algorithm>

namespace kestrova {

SnippetLibrary::SnippetLibrary(QList<SnippetPtr> items)
    : m_items(std::move(items))
    , m_isFolder(size_t(m_items.size()))
{
    SnippetPtr folder;
    QList<Snippets> children;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const SnippetPtr &r = m_items[i];
        m_isFolder[size_t(i)] = r->isFolder();
        if (r->isFolder()) {
            if (folder)
                m_unfiltered.append(Snippets(folder, std::move(children)));
            folder = r;
            children = {};
            m_folderNodes.push_back(-1);
        } else if (folder) {
            children.append(Snippets(r));
        } else {
            m_unfiltered.append(Snippets(r));
        }
    }
    if (folder)
        m_unfiltered.append(Snippets(folder, std::move(children)));
    // The folder nodes are the last ones, one per folder record, in order.
    const qsizetype firstFolder = m_unfiltered.size() - qsizetype(m_folderNodes.size());
    for (size_t f = 0; f < m_folderNodes.size(); ++f)
        m_folderNodes[f] = firstFolder + qsizetype(f);
}

// A matching folder holds the same members as without a search, every snippet up to the next
// folder record, matching or not; so its node is the unfiltered one, shared, not rebuilt.
QList<Snippets> SnippetLibrary::filtered(const std::vector<bool> &matches) const
{
    QList<Snippets> topLevel;
    topLevel.reserve(std::count(matches.cbegin(), matches.cend(), true));
    QList<Snippets> folders;
    size_t folder = 0;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const bool m = matches[size_t(i)];
        if (m_isFolder[size_t(i)]) {
            if (m)
                folders.append(m_unfiltered[m_folderNodes[folder]]);
            ++folder;
        } else if (m) {
            topLevel.append(Snippets(m_items[i]));
        }
    }
    topLevel.append(std::move(folders));
    return topLevel;
}

QList<const Snippets *> visibleOrder(const QList<Snippets> &tree, const QList<Snippets> &openItemsList)
{
    QList<const Snippets *> rows;
    rows.reserve(tree.size());
    for (const Snippets &node : tree) {
        rows.append(&node);
        if (node.list && !openItemsList.isEmpty() && openItemsList.contains(node)) {
            for (const Snippets &member : *node.list)
                rows.append(&member);
        }
    }
    return rows;
}

} // namespace kestrova
