#pragma once

// Pure rules of the editor's list over the library's one sorted sequence of records, by
// position. Folder membership is positional: a folder owns the snippets after it up to the next
// folder. Nothing here touches the store; EditorWindowModel applies the results to records.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace kestrova {

inline constexpr int orderMin = INT16_MIN;
inline constexpr int orderMax = INT16_MAX;

// One node of the editor's tree, by position in the sequence. A folder node has `members`
// (possibly empty) and carries its stored open state; a snippet node has neither.
struct TreeEntry
{
    int position = 0;
    std::optional<std::vector<int>> members;
    bool expanded = false;

    friend bool operator==(const TreeEntry &, const TreeEntry &) = default;
};

// The facts tree building asks of the record at a position. `matches` is asked only while a
// search is on, so an idle list never folds text.
struct TreeFacts
{
    std::function<bool(int)> isFolder;
    std::function<bool(int)> matches;
    std::function<bool(int)> storedExpanded;
};

// Builds the tree of `count` records. Without a search: snippets before the first folder, then
// each folder with its members. With one: every matching snippet at the top, in order, before
// the matching folders, each of which keeps all its members (so a matching member of a matching
// folder is listed twice); folders that don't match drop out with their non-matching members.
std::vector<TreeEntry> buildTreeEntries(int count, bool doSearch, const TreeFacts &facts);

// The sequence after moving the records at `moved` (positions, kept in their relative order)
// to just before the record at `destination` (the end when it equals `count`): old positions in
// their new order. Positions outside 0 … count − 1 are ignored; `destination` is clamped.
std::vector<int> movedSequence(int count, const std::set<int> &moved, int destination);

// Whether `count` records can be numbered 0 … count − 1 in a signed 16-bit order.
inline bool fitsCompactOrders(std::size_t count) { return count <= std::size_t(orderMax) + 1; }

// Orders after inserting a new record behind the record at `afterPosition` (at order 0 when
// none): every order at or above the insertion point moves up one. When that would pass
// 32767 the library is first renumbered 0 … n − 1 in its present sequence, so nothing wraps.
struct OrderInsertion
{
    std::vector<int> orders;
    int newOrder = 0;
};
std::optional<OrderInsertion> insertedOrders(const std::vector<int> &orders, std::optional<int> afterPosition);

// The order of a new folder, given the stored orders: the record count plus one, or past the
// largest order when the orders have gaps, so the folder comes after every record and takes
// nobody's snippets (a tie would sort it before a record of the same order). None when that
// leaves the range.
std::optional<int> appendedFolderOrder(const std::vector<int> &orders);

enum class RowKind { Snippet, Child, FolderHeader };

// What a drop on one of a row's two zones does. `destination` is where the dragged records go
// (none: nothing moves); `opensFolder` stores the target folder open first.
struct DropPlan
{
    bool accepted = false;
    std::optional<int> destination;
    bool opensFolder = false;

    friend bool operator==(const DropPlan &, const DropPlan &) = default;
};

// rowPosition: the row record's position; lastMemberPosition: for a folder header, the position
// of the record of its last member node, when it has one that is still in the sequence.
DropPlan planDrop(RowKind kind, bool lowerZone, bool draggingFolder, int rowPosition,
                  std::optional<int> lastMemberPosition);

} // namespace kestrova
