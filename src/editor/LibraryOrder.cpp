#include "editor/LibraryOrder.h"

#include <algorithm>

namespace kestrova {

namespace {

// The pending folder of tree building and what has been gathered for it.
struct PendingFolder
{
    TreeEntry entry;
    bool matched = false;
};

} // namespace

std::vector<TreeEntry> buildTreeEntries(int count, bool doSearch, const TreeFacts &facts)
{
    std::vector<TreeEntry> result;
    std::optional<PendingFolder> folder;
    std::size_t insertAt = 0;
    for (int r = 0; r < count; ++r) {
        const bool m = !doSearch || facts.matches(r);
        if (facts.isFolder(r)) {
            if (!m) {
                if (folder)
                    folder->matched = false;
                continue;
            }
            if (folder)
                result.push_back(std::move(folder->entry));
            else
                insertAt = result.size();
            folder = PendingFolder{TreeEntry{r, std::vector<int>{}, facts.storedExpanded(r)}, doSearch};
            continue;
        }
        if (folder && (m || folder->matched)) {
            if (!doSearch || folder->matched)
                folder->entry.members->push_back(r);
            if (doSearch && m)
                result.insert(result.begin() + std::ptrdiff_t(insertAt++), TreeEntry{r, std::nullopt, false});
            continue;
        }
        if (m)
            result.push_back(TreeEntry{r, std::nullopt, false});
    }
    if (folder)
        result.push_back(std::move(folder->entry));
    return result;
}

std::vector<int> movedSequence(int count, const std::set<int> &moved, int destination)
{
    destination = std::clamp(destination, 0, count);
    std::vector<int> sequence;
    sequence.reserve(std::size_t(count));
    const auto isMoved = [&](int k) { return moved.contains(k); };
    for (int k = 0; k < destination; ++k)
        if (!isMoved(k))
            sequence.push_back(k);
    for (const int k : moved)
        if (k >= 0 && k < count)
            sequence.push_back(k);
    for (int k = destination; k < count; ++k)
        if (!isMoved(k))
            sequence.push_back(k);
    return sequence;
}

std::optional<OrderInsertion> insertedOrders(const std::vector<int> &orders, std::optional<int> afterPosition)
{
    if (!fitsCompactOrders(orders.size() + 1))
        return std::nullopt;
    const auto shifted = [&](const std::vector<int> &from) {
        OrderInsertion plan{from, afterPosition ? from[std::size_t(*afterPosition)] + 1 : 0};
        for (int &order : plan.orders)
            if (order >= plan.newOrder)
                ++order;
        return plan;
    };
    OrderInsertion plan = shifted(orders);
    const bool wraps = plan.newOrder > orderMax
                       || std::any_of(plan.orders.begin(), plan.orders.end(), [](int o) { return o > orderMax; });
    if (!wraps)
        return plan;
    std::vector<int> compact(orders.size());
    for (std::size_t k = 0; k < compact.size(); ++k)
        compact[k] = int(k);
    return shifted(compact);
}

std::optional<int> appendedFolderOrder(const std::vector<int> &orders)
{
    if (orders.size() + 1 > std::size_t(orderMax))
        return std::nullopt;
    const int largest = orders.empty() ? 0 : *std::max_element(orders.begin(), orders.end());
    const int order = std::max(int(orders.size()) + 1, largest + 1);
    if (order > orderMax)
        return std::nullopt;
    return order;
}

DropPlan planDrop(RowKind kind, bool lowerZone, bool draggingFolder, int rowPosition,
                  std::optional<int> lastMemberPosition)
{
    if (!lowerZone && kind == RowKind::Snippet && draggingFolder)
        return DropPlan{false, std::nullopt, false};
    if (!lowerZone)
        return DropPlan{true, rowPosition, false};
    if (kind != RowKind::FolderHeader)
        return DropPlan{true, rowPosition + 1, false};
    const int destination = draggingFolder && lastMemberPosition ? *lastMemberPosition + 1 : rowPosition + 1;
    return DropPlan{true, destination, true};
}

} // namespace kestrova
