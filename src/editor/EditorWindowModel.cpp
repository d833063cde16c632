#include "editor/EditorWindowModel.h"

#include "editor/DraggingCell.h"
#include "model/DisplayName.h"
#include "model/LiveQuery.h"
#include "model/ObjectContext.h"

#include <QDateTime>
#include <QHash>

namespace kestrova {

EditorWindowModel::EditorWindowModel(ObjectContext &viewContext, DraggingCell &dragging, QObject *parent)
    : QObject(parent)
    , m_viewContext(viewContext)
    , m_items(std::make_unique<LiveQuery>(viewContext, Entity::Snippet))
    , m_dragging(dragging)
{
    connect(m_items.get(), &LiveQuery::changed, this, &EditorWindowModel::itemsChanged);
    connect(m_items.get(), &LiveQuery::changed, this, &EditorWindowModel::followStore);
    // At once, not coalesced like the query's signal: a rebuild right after a change must see it.
    connect(&viewContext, &ObjectContext::objectsChanged, this, [this](Entity entity) {
        m_searchStale = m_searchStale || entity == Entity::Snippet;
    });
}

EditorWindowModel::~EditorWindowModel() = default;

QList<SnippetPtr> EditorWindowModel::items() const
{
    return m_items->snippets();
}

const QList<RecordPtr> &EditorWindowModel::library() const
{
    return m_items->records();
}

namespace {

std::vector<int> orders(const QList<SnippetPtr> &library)
{
    std::vector<int> orders;
    orders.reserve(std::size_t(library.size()));
    for (const SnippetPtr &record : library)
        orders.push_back(record->orderValue());
    return orders;
}

// The folder whose members include the record at `position` (the folder itself for a folder).
SnippetPtr owningFolder(const QList<SnippetPtr> &library, int position)
{
    for (int k = position; k >= 0; --k)
        if (library[k]->isFolder())
            return library[k];
    return nullptr;
}

Snippet &snippetOf(const RecordPtr &record)
{
    return static_cast<Snippet &>(*record);
}

SnippetPtr snippetPtrOf(const RecordPtr &record)
{
    return std::static_pointer_cast<Snippet>(record);
}

} // namespace

const SnippetNode *EditorWindowModel::node(RowRef row) const
{
    if (row.top < 0 || row.top >= m_snips.size())
        return nullptr;
    const SnippetNode &top = m_snips[row.top];
    if (!row.isChild())
        return &top;
    if (!top.list || row.child >= top.list->size())
        return nullptr;
    return &(*top.list)[row.child];
}

void EditorWindowModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    m_doSearch = !text.isEmpty();
    rebuild();
}

void EditorWindowModel::setSelectedItem(const Selection &selection)
{
    if (selection == m_selectedItem)
        return;
    m_selectedItem = selection;
    emit selectionChanged();
    emit rowsChanged();
    if (!m_selectedItem && m_doDelete) {
        m_doDelete = false;
        save();
    }
}

bool EditorWindowModel::isSelected(const Snippet &record) const
{
    return m_selectedItem && *m_selectedItem == record.id();
}

SnippetPtr EditorWindowModel::selectedRecord() const
{
    return m_selectedItem ? firstWithId(*m_selectedItem) : nullptr;
}

void EditorWindowModel::clickRow(RowRef row)
{
    const SnippetNode *clicked = node(row);
    if (!clicked)
        return;
    const std::optional<QUuid> id = clicked->snippet->id();
    if (!row.isChild() && clicked->list)
        setFolderExpanded(row.top, !clicked->expanded);
    setSelectedItem(id);
}

void EditorWindowModel::setFolderExpanded(int top, bool expanded)
{
    if (top < 0 || top >= m_snips.size() || m_snips[top].expanded == expanded)
        return;
    m_snips[top].expanded = expanded;
    emit rowsChanged();
    if (m_dragging.value())
        return;
    if (const SnippetPtr record = firstWithId(m_snips[top].snippet->id()))
        record->setExpanded(expanded);
    save();
}

void EditorWindowModel::addSnippet()
{
    const QList<SnippetPtr> library = items();
    const SnippetPtr selected = selectedRecord();
    const std::optional<int> after = selected ? positionOf(selected.get()) : std::nullopt;
    const std::optional<OrderInsertion> plan = insertedOrders(orders(library), after);
    if (!plan)
        return;
    const SnippetPtr created = m_viewContext.insertSnippet();
    created->setId(QUuid::createUuid());
    created->setIsFolder(false);
    created->setTimestamp(QDateTime::currentDateTime());
    created->setTitle(QStringLiteral("New Snippet"));
    for (qsizetype k = 0; k < library.size(); ++k)
        library[k]->setOrder(plan->orders[std::size_t(k)]);
    created->setOrder(plan->newOrder);
    // The new row lands in the selected record's folder: open it, so the row is seen selected.
    if (const SnippetPtr folder = after ? owningFolder(library, *after) : nullptr)
        folder->setExpanded(true);
    save();
    setSelectedItem(created->id());
}

void EditorWindowModel::addFolder()
{
    const std::optional<int> order = appendedFolderOrder(orders(items()));
    if (!order)
        return;
    const SnippetPtr created = m_viewContext.insertSnippet();
    created->setIsFolder(true);
    created->setId(QUuid::createUuid());
    created->setTimestamp(QDateTime::currentDateTime());
    created->setOrder(*order);
    created->setTitle(QStringLiteral("Folder"));
    created->setExpanded(true);
    save();
    setSelectedItem(created->id());
}

void EditorWindowModel::deleteSelected()
{
    if (!m_selectedItem)
        return;
    const SnippetPtr record = selectedRecord();
    if (!record) {
        // The record went away elsewhere: nothing to delete, so let the Delete button go too.
        setSelectedItem(std::nullopt);
        return;
    }
    m_viewContext.remove(record);
    m_doDelete = true;
    setSelectedItem(std::nullopt);
}

bool EditorWindowModel::save()
{
    if (m_viewContext.save())
        return false;
    rebuild();
    return true;
}

RowDrag EditorWindowModel::startDrag(RowRef row)
{
    const SnippetNode *dragged = node(row);
    if (!dragged)
        return {};
    ++m_dragSerial;
    m_moveIndexes.clear();
    const SnippetPtr record = dragged->snippet;
    if (!dragged->list) {
        m_dragging.set(record);
        if (const std::optional<int> position = positionOf(record.get()))
            m_moveIndexes.insert(*position);
        return {record->content().value_or(QString()), m_dragSerial};
    }
    for (SnippetNode &top : m_snips)
        top.expanded = false;
    emit rowsChanged();
    m_dragging.set(record);
    QHash<const Record *, int> positions;
    const QList<RecordPtr> &records = library();
    for (qsizetype k = 0; k < records.size(); ++k)
        positions.insert(records[k].get(), int(k));
    const auto add = [&](const SnippetPtr &member) {
        if (const auto found = positions.constFind(member.get()); found != positions.constEnd())
            m_moveIndexes.insert(*found);
    };
    add(record);
    for (const SnippetNode &member : *dragged->list)
        add(member.snippet);
    return {displayName(*record), m_dragSerial};
}

void EditorWindowModel::setTarget(RowRef row, bool lowerZone, bool hovering)
{
    const SnippetNode *hovered = node(row);
    if (!hovered)
        return;
    m_target[hovered->snippet->id()] = hovering;
    m_dropBelow = lowerZone;
    emit rowsChanged();
}

bool EditorWindowModel::showsDropLine(RowRef row, bool bottom) const
{
    const SnippetNode *shown = node(row);
    if (!shown)
        return false;
    const auto hovered = m_target.find(shown->snippet->id());
    if (hovered == m_target.end() || !hovered->second || m_dragging.value() == shown->snippet)
        return false;
    if (bottom)
        return m_dropBelow;
    const bool topLevelSnippet = !row.isChild() && !shown->list;
    return !m_dropBelow && !(topLevelSnippet && m_dragging.value() && m_dragging.value()->isFolder());
}

bool EditorWindowModel::isOwnDrop(std::optional<quint64> serial) const
{
    return serial && *serial == m_dragSerial && m_dragging.value();
}

bool EditorWindowModel::drop(RowRef row, bool lowerZone, std::optional<quint64> serial)
{
    const SnippetNode *target = node(row);
    if (!target || !isOwnDrop(serial))
        return false;
    const std::optional<int> rowPosition = positionOf(target->snippet.get());
    if (!rowPosition) {
        dropOutsideRows();
        return false;
    }
    const RowKind kind = row.isChild() ? RowKind::Child : target->list ? RowKind::FolderHeader : RowKind::Snippet;
    std::optional<int> lastMember;
    if (target->list && !target->list->isEmpty())
        lastMember = positionOf(target->list->last().snippet.get());
    const DropPlan plan = planDrop(kind, lowerZone, m_dragging.value()->isFolder(), *rowPosition, lastMember);
    const SnippetPtr folder = target->snippet;
    m_dragging.clear();
    if (!plan.accepted)
        return false;
    if (plan.opensFolder)
        if (const SnippetPtr stored = firstWithId(folder->id()))
            stored->setExpanded(true);
    moveRecords(m_moveIndexes, *plan.destination);
    return true;
}

void EditorWindowModel::dropOutsideRows()
{
    m_dragging.clear();
    rebuild();
}

void EditorWindowModel::moveRecords(const std::set<int> &positions, int destination)
{
    const QList<SnippetPtr> library = items();
    if (!fitsCompactOrders(std::size_t(library.size())))
        return;
    const std::vector<int> sequence = movedSequence(int(library.size()), positions, destination);
    for (int k = int(sequence.size()) - 1; k >= 0; --k)
        library[sequence[std::size_t(k)]]->setOrder(k);
    save();
}

void EditorWindowModel::rebuild()
{
    m_snips = builtTree();
    emit snipsChanged();
}

// What was added, deleted or moved elsewhere (an Add Snippet window, the command line, another
// device) shows at once. The rows stay as they are when only texts changed (each keystroke in
// the detail column), and the selection is kept: it names a record, not a row.
void EditorWindowModel::followStore()
{
    QList<SnippetNode> tree = builtTree();
    if (m_dragging.value() && m_dragging.value()->isFolder())
        for (SnippetNode &top : tree)
            top.expanded = false; // as the folder drag left them
    if (tree == m_snips)
        return;
    m_snips = std::move(tree);
    emit snipsChanged();
}

QList<SnippetNode> EditorWindowModel::builtTree()
{
    const QList<RecordPtr> &records = library();
    const std::vector<bool> *matched = nullptr; // asked only while searching
    if (m_doSearch) {
        if (m_searchStale)
            m_search.update(items());
        m_searchStale = false;
        matched = &m_search.matches(m_searchText);
    }
    const TreeFacts facts{[&](int r) { return snippetOf(records[r]).isFolder(); },
                          [&](int r) { return bool((*matched)[std::size_t(r)]); },
                          [&](int r) { return snippetOf(records[r]).expanded(); }};
    const std::vector<TreeEntry> tree = buildTreeEntries(int(records.size()), m_doSearch, facts);
    QList<SnippetNode> snips;
    snips.reserve(qsizetype(tree.size()));
    for (const TreeEntry &entry : tree) {
        if (!entry.members) {
            snips.append(SnippetNode(snippetPtrOf(records[entry.position])));
            continue;
        }
        QList<SnippetNode> members;
        members.reserve(qsizetype(entry.members->size()));
        for (const int member : *entry.members)
            members.append(SnippetNode(snippetPtrOf(records[member])));
        snips.append(SnippetNode(snippetPtrOf(records[entry.position]), std::move(members), entry.expanded));
    }
    return snips;
}

std::optional<int> EditorWindowModel::positionOf(const Snippet *record) const
{
    const QList<RecordPtr> &records = library();
    for (qsizetype k = 0; k < records.size(); ++k)
        if (records[k].get() == record)
            return int(k);
    return std::nullopt;
}

SnippetPtr EditorWindowModel::firstWithId(const std::optional<QUuid> &id) const
{
    for (const RecordPtr &record : library())
        if (snippetOf(record).id() == id)
            return snippetPtrOf(record);
    return nullptr;
}

} // namespace kestrova
