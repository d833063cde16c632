#pragma once

#include "model/Snippet.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

namespace kestrova {

// Which records of the library match a search: the title or the content contains the search
// text, both folded (TextFolding.h); a missing title or content is the empty text.
//
// The folded title and content of every record are kept, as UTF-8, in one buffer that is
// refreshed by update() only where a record's text changed, so a keystroke costs one scan of
// that buffer and no folding. UTF-8 keeps containment exact: a folded search occurs in a
// folded text exactly when its bytes occur there. Beside the buffer it keeps the records' list
// (shared with whoever gave it) and 16 bytes per record.
class SnippetSearch
{
public:
    // The records to search, in order; call it whenever they or their texts may have changed
    // (a live query's change). Texts are refolded only for records whose title or content
    // differs from the last update. The same records with the same texts are no change: the
    // generation stays, and the call costs one look at each record.
    void update(const QList<SnippetPtr> &records);

    // One flag per record of the last update(), true when it matches; every flag is true when
    // the folded search is empty. Valid until the next call.
    const std::vector<bool> &matches(const QString &searchText);

    // Changes at every update(): a user that shares the search with others checks it before
    // matches(), whose flags follow the last update's records, not necessarily its own.
    quint64 generation() const { return m_generation; }

private:
    struct Entry
    {
        // Where the record's bytes start in m_folded: folded title, NUL, folded content, NUL;
        // they end where the next record's start.
        qsizetype begin = 0;
        quint32 titleBytes = 0;
        quint32 textRevision = 0; // the record's when it was folded
    };

    bool holds(const QList<SnippetPtr> &records) const;
    qsizetype end(size_t entry) const
    {
        return entry + 1 < m_entries.size() ? m_entries[entry + 1].begin : m_folded.size();
    }

    QList<SnippetPtr> m_records; // held, so that a record's address is never another's
    std::vector<Entry> m_entries;
    QByteArray m_folded;
    std::vector<bool> m_matches;
    quint64 m_generation = 0;
};

} // namespace kestrova
