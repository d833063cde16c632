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
// folded text exactly when its bytes occur there.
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
        const Snippet *record = nullptr;
        // The texts folded last, kept so that their buffers stay alive: the same buffer again
        // proves the same text.
        QString title;
        QString content;
        // The record's bytes in m_folded: folded title, NUL (at split), folded content, NUL.
        qsizetype begin = 0;
        qsizetype split = 0;
        qsizetype end = 0;
    };

    static bool same(const QString &a, const QString &b)
    {
        return a.constData() == b.constData() && a.size() == b.size();
    }
    bool holds(const QList<SnippetPtr> &records) const;

    std::vector<Entry> m_entries;
    QByteArray m_folded;
    std::vector<bool> m_matches;
    quint64 m_generation = 0;
};

} // namespace kestrova
