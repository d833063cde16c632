#include "menu/SnippetTree.h"

#include <algorithm>
#include <cstdint>

namespace kestrova {

// The number of snippets after the folder at `folder`, up to the next folder.
qsizetype SnippetLibrary::membersAfter(qsizetype folder) const
{
    qsizetype next = folder + 1;
    while (next < m_items.size() && !m_items.at(next)->isFolder())
        ++next;
    return next - folder - 1;
}

SnippetLibrary::SnippetLibrary(QList<SnippetPtr> items)
    : m_items(std::move(items))
    , m_isFolder(size_t(m_items.size()))
{
    // Each list is made at its final size: the tree stays for as long as the library.
    qsizetype folders = 0;
    qsizetype aboveFolders = 0;
    for (const SnippetPtr &r : std::as_const(m_items)) {
        folders += r->isFolder() ? 1 : 0;
        aboveFolders += folders == 0 ? 1 : 0;
    }
    m_unfiltered.reserve(aboveFolders + folders);
    m_folderNodes.reserve(size_t(folders));
    SnippetPtr folder;
    QList<SnippetNode> children;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const SnippetPtr &r = m_items.at(i);
        m_isFolder[size_t(i)] = r->isFolder();
        if (r->isFolder()) {
            if (folder)
                m_unfiltered.append(SnippetNode(folder, std::move(children)));
            folder = r;
            children = {};
            children.reserve(membersAfter(i));
            m_folderNodes.push_back(-1);
        } else if (folder) {
            children.append(SnippetNode(r));
        } else {
            m_unfiltered.append(SnippetNode(r));
        }
    }
    if (folder)
        m_unfiltered.append(SnippetNode(folder, std::move(children)));
    // The folder nodes are the last ones, one per folder record, in order.
    const qsizetype firstFolder = m_unfiltered.size() - qsizetype(m_folderNodes.size());
    for (size_t f = 0; f < m_folderNodes.size(); ++f)
        m_folderNodes[f] = firstFolder + qsizetype(f);
}

bool SnippetLibrary::holds(const QList<SnippetPtr> &items) const
{
    if (items.size() != m_items.size())
        return false;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i] != m_items[i] || items[i]->isFolder() != m_isFolder[size_t(i)])
            return false;
    }
    return true;
}

// A matching folder holds the same members as without a search, every snippet up to the next
// folder record, matching or not; so its node is the unfiltered one, shared, not rebuilt.
QList<SnippetNode> SnippetLibrary::filtered(const std::vector<bool> &matches) const
{
    QList<SnippetNode> topLevel;
    topLevel.reserve(std::count(matches.cbegin(), matches.cend(), true));
    QList<SnippetNode> folders;
    size_t folder = 0;
    constexpr qsizetype ahead = 16;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        // A node takes a reference to its record, and the store's records (made by make_shared)
        // keep their reference count just before them, scattered in memory: ask for it early.
        // Only a hint: a wrong guess costs nothing but the hint.
        if (i + ahead < m_items.size() && matches[size_t(i + ahead)])
            __builtin_prefetch(reinterpret_cast<const void *>(reinterpret_cast<std::uintptr_t>(m_items[i + ahead].get()) - 8), 1);
        const bool m = matches[size_t(i)];
        if (m_isFolder[size_t(i)]) {
            if (m)
                folders.append(m_unfiltered[m_folderNodes[folder]]);
            ++folder;
        } else if (m) {
            topLevel.append(SnippetNode(m_items[i]));
        }
    }
    topLevel.append(std::move(folders));
    return topLevel;
}

QList<const SnippetNode *> visibleOrder(const QList<SnippetNode> &tree, const QList<SnippetNode> &openItemsList)
{
    qsizetype most = tree.size();
    for (const SnippetNode &node : tree)
        most += node.list ? node.list->size() : 0;
    QList<const SnippetNode *> rows;
    rows.reserve(openItemsList.isEmpty() ? tree.size() : most);
    for (const SnippetNode &node : tree) {
        rows.append(&node);
        if (node.list && !openItemsList.isEmpty() && openItemsList.contains(node)) {
            for (const SnippetNode &member : *node.list)
                rows.append(&member);
        }
    }
    return rows;
}

} // namespace kestrova
