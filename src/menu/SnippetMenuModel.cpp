#include "menu/SnippetMenuModel.h"

#include "model/LiveQuery.h"
#include "platform/Pasteboard.h"

#include <algorithm>

namespace kestrova {

SnippetMenuModel::SnippetMenuModel(MenuControls &controls, Pasteboard &pasteboard, std::optional<QString> passedSearch,
                                   SnippetMenuCache *cache, QObject *parent)
    : QObject(parent)
    , m_controls(controls)
    , m_pasteboard(pasteboard)
    , m_passedSearch(std::move(passedSearch))
    , m_cache(cache ? *cache : m_ownCache)
{
    connect(&m_controls, &MenuControls::changed, this, &SnippetMenuModel::onControlsChanged);
}

SnippetMenuModel::SnippetMenuModel(MenuControls &controls, ObjectContext &context, Pasteboard &pasteboard,
                                   std::optional<QString> passedSearch, SnippetMenuCache *cache, QObject *parent)
    : SnippetMenuModel(controls, pasteboard, std::move(passedSearch), cache, parent)
{
    auto *query = new LiveQuery(context, Entity::Snippet, this);
    connect(query, &LiveQuery::changed, this, [this, query] { setItems(query->snippets()); });
    setItems(query->snippets());
}

void SnippetMenuModel::setItems(QList<SnippetPtr> items)
{
    m_cache.update(items);
    m_library = m_cache.library(); // shared: it holds these records now
    m_searchGeneration = m_cache.search().generation();
    rebuild();
}

void SnippetMenuModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    m_doSearch = !text.isEmpty();
    emit searchTextChanged();
    rebuild();
    selectFirst();
}

void SnippetMenuModel::rebuild()
{
    // The search is shared (kept up to date for the whole library between openings): another
    // user may have updated it with other records since; then it folds only what differs.
    SnippetSearch &search = m_cache.search();
    if (m_doSearch && search.generation() != m_searchGeneration) {
        search.update(m_library.items());
        m_searchGeneration = search.generation();
    }
    m_tree = m_doSearch ? m_library.filtered(search.matches(m_searchText)) : m_library.unfiltered();
    keepOpenFoldersCurrent();
    emit treeChanged();
}

// An open folder whose members changed in the store is a new node; the open list follows it,
// so the members it draws under an open header are also the rows the keys reach.
void SnippetMenuModel::keepOpenFoldersCurrent()
{
    for (SnippetNode &open : m_openItemsList) {
        if (m_tree.contains(open))
            continue;
        const auto current = std::find_if(m_tree.cbegin(), m_tree.cend(), [&](const SnippetNode &node) {
            return node.list && node.snippet == open.snippet;
        });
        if (current != m_tree.cend())
            open = *current;
    }
}

QList<const SnippetNode *> SnippetMenuModel::order() const
{
    return kestrova::visibleOrder(m_tree, m_openItemsList);
}

QList<SnippetNode> SnippetMenuModel::visibleOrder() const
{
    QList<SnippetNode> nodes;
    for (const SnippetNode *node : order())
        nodes.append(*node);
    return nodes;
}

QList<SnippetMenuRow> SnippetMenuModel::rows() const
{
    QList<SnippetMenuRow> drawn;
    drawn.reserve(m_tree.size());
    for (const SnippetNode &node : m_tree) {
        drawn.append({&node, false});
        if (!node.list || !isOpen(node))
            continue;
        for (const SnippetNode &member : *node.list)
            drawn.append({&member, true});
    }
    return drawn;
}

void SnippetMenuModel::setIsSelected(const std::optional<SnippetNode> &node)
{
    if (m_isSelected == node)
        return;
    m_isSelected = node;
    emit isSelectedChanged();
    if (node)
        m_controls.set(MenuControls::give, true); // the root's keys now move in this list
}

// The visible order always starts with the first top-level node.
void SnippetMenuModel::selectFirst()
{
    setIsSelected(m_tree.isEmpty() ? std::nullopt : std::optional(m_tree.first()));
}

// A selection that left the visible order counts as none.
qsizetype SnippetMenuModel::selectedIndex(const QList<const SnippetNode *> &rows) const
{
    if (!m_isSelected)
        return -1;
    const auto at = std::find_if(rows.cbegin(), rows.cend(), [&](const SnippetNode *node) { return *node == *m_isSelected; });
    return at == rows.cend() ? -1 : at - rows.cbegin();
}

void SnippetMenuModel::moveUp()
{
    const auto rows = order();
    if (rows.isEmpty())
        return setIsSelected(std::nullopt);
    const qsizetype i = selectedIndex(rows);
    setIsSelected(*rows.at(i >= 1 ? i - 1 : rows.size() - 1));
}

void SnippetMenuModel::moveDown()
{
    const auto rows = order();
    if (rows.isEmpty())
        return setIsSelected(std::nullopt);
    const qsizetype i = selectedIndex(rows);
    setIsSelected(*rows.at(i >= 0 && i + 1 < rows.size() ? i + 1 : 0));
}

void SnippetMenuModel::toggleOpen(const SnippetNode &node)
{
    const QUuid key = openKey(node);
    const bool open = !m_isOpen.value(key);
    m_isOpen.insert(key, open);
    // Each folder row of that id keeps the open list in step with its flag.
    for (const SnippetNode &row : std::as_const(m_tree)) {
        if (!row.list || openKey(row) != key)
            continue;
        if (open)
            m_openItemsList.append(row);
        else
            m_openItemsList.removeOne(row);
    }
    emit openChanged();
}

void SnippetMenuModel::paste(const SnippetNode &node)
{
    m_pasteboard.clearContents();
    m_pasteboard.setString(node.snippet->content().value_or(QString()));
    emit doPaste();
}

void SnippetMenuModel::pointerEntered(const SnippetNode &node)
{
    setIsSelected(node);
}

void SnippetMenuModel::folderClicked(const SnippetNode &node)
{
    toggleOpen(node);
}

void SnippetMenuModel::snippetClicked(const SnippetNode &node)
{
    paste(node);
}

void SnippetMenuModel::searchSubmitted()
{
    m_controls.set(MenuControls::select, true);
}

void SnippetMenuModel::cameOnScreen()
{
    if (m_passedSearch)
        setSearchText(*m_passedSearch);
    if (m_controls.isGiven() && !m_isSelected)
        selectFirst();
}

// Lowering a flag calls this again re-entrantly; that call finds the flag lowered.
void SnippetMenuModel::onControlsChanged()
{
    if (!m_controls.isGiven())
        return;
    if (!m_isSelected)
        selectFirst();
    m_controls.takeMoves([this] { moveUp(); }, [this] { moveDown(); });
    if (m_controls.value(MenuControls::select)) {
        m_controls.set(MenuControls::select, false);
        if (m_isSelected) {
            if (!m_isSelected->snippet->isFolder())
                return paste(*m_isSelected); // the host may be closing the menu: touch nothing after
            toggleOpen(*m_isSelected);
        }
    }
    if (m_controls.value(MenuControls::right)) {
        m_controls.set(MenuControls::right, false);
        if (m_isSelected)
            toggleOpen(*m_isSelected);
    }
}

} // namespace kestrova
