#pragma once

#include "menu/SnippetTree.h"
#include "model/SnippetSearch.h"

namespace kestrova {

// What every opening of the paste menu's snippet list shares, kept by a host that outlives the
// menus: the folded texts and the folder tree of the library, built once after the start and
// then only where the records changed. An opening whose records are these costs no building.
class SnippetMenuCache
{
public:
    // The library's records in `order` (a live query's result, given again after every change).
    void update(const QList<SnippetPtr> &records);

    SnippetSearch &search() { return m_search; }
    const SnippetLibrary &library() const { return m_library; }

private:
    SnippetSearch m_search;
    SnippetLibrary m_library;
};

} // namespace kestrova
