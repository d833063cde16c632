#include "model/SnippetSearch.h"

#include "model/TextFolding.h"

#include <QHash>

#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrova {

namespace {

// The first occurrence of needle (two bytes or more) in [from, to), or null. With SSE2, 16
// places at a time are tested on the needle's first and last byte and only those that agree
// on both are compared in full: several times faster than memmem on short searches.
const char *find(const char *from, const char *to, std::string_view needle)
{
    const size_t k = needle.size();
    if (k == 1)
        return static_cast<const char *>(memchr(from, needle[0], size_t(to - from)));
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i lastByte = _mm_set1_epi8(needle[k - 1]);
    for (; to - from >= qsizetype(k + 15); from += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + k - 1));
        auto mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, lastByte))));
        for (; mask; mask &= mask - 1) {
            const char *candidate = from + __builtin_ctz(mask);
            if (memcmp(candidate + 1, needle.data() + 1, k - 2) == 0)
                return candidate;
        }
    }
#endif
    return static_cast<const char *>(memmem(from, size_t(to - from), needle.data(), k));
}

// Appends the record's folded title and content, each ended by a NUL; the title's bytes.
quint32 appendFolded(QByteArray &folded, const Snippet &record)
{
    const qsizetype begin = folded.size();
    folded.append(foldedForSearch(record.title().value_or(QString())).toUtf8());
    const auto titleBytes = quint32(folded.size() - begin);
    folded.append('\0').append(foldedForSearch(record.content().value_or(QString())).toUtf8()).append('\0');
    return titleBytes;
}

} // namespace

// Whether the last update was made with these records, in this order, with these texts.
bool SnippetSearch::holds(const QList<SnippetPtr> &records) const
{
    if (records.size() != m_records.size())
        return false;
    const bool sameList = records.constData() == m_records.constData();
    for (qsizetype i = 0; i < records.size(); ++i) {
        const Snippet *record = records[i].get();
        if ((!sameList && record != m_records[i].get()) || m_entries[size_t(i)].textRevision != record->textRevision())
            return false;
    }
    return true;
}

void SnippetSearch::update(const QList<SnippetPtr> &records)
{
    if (m_generation != 0 && holds(records))
        return;
    QHash<const Snippet *, qsizetype> previous;
    previous.reserve(m_records.size());
    for (qsizetype i = 0; i < m_records.size(); ++i)
        previous.insert(m_records[i].get(), i);

    std::vector<Entry> entries(size_t(records.size()));
    QByteArray folded;
    folded.reserve(m_folded.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        Entry &e = entries[size_t(i)];
        const Snippet &record = *records[i];
        e.begin = folded.size();
        e.textRevision = record.textRevision();
        const auto old = previous.constFind(&record);
        const size_t was = old == previous.cend() ? m_entries.size() : size_t(old.value());
        if (was < m_entries.size() && m_entries[was].textRevision == e.textRevision) {
            e.titleBytes = m_entries[was].titleBytes;
            folded.append(m_folded.constData() + m_entries[was].begin, end(was) - m_entries[was].begin);
        } else {
            e.titleBytes = appendFolded(folded, record);
        }
    }
    if (folded.capacity() - folded.size() > folded.size() / 16)
        folded.squeeze(); // the room of its growth, kept for as long as the library is
    m_records = records;
    m_entries = std::move(entries);
    m_folded = std::move(folded);
    ++m_generation;
}

const std::vector<bool> &SnippetSearch::matches(const QString &searchText)
{
    const QByteArray needle = foldedForSearch(searchText).toUtf8();
    m_matches.assign(m_entries.size(), needle.isEmpty());
    if (needle.isEmpty())
        return m_matches;

    const char *text = m_folded.constData();
    if (needle.contains('\0')) {
        // It could span two texts in the buffer: look in each text on its own.
        const std::string_view n(needle.constData(), size_t(needle.size()));
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const Entry &e = m_entries[i];
            const qsizetype split = e.begin + e.titleBytes;
            const std::string_view title(text + e.begin, e.titleBytes);
            const std::string_view content(text + split + 1, size_t(end(i) - split - 2));
            m_matches[i] = title.find(n) != std::string_view::npos || content.find(n) != std::string_view::npos;
        }
        return m_matches;
    }

    // One pass over the whole buffer; NULs end every text, so a hit never spans two of them.
    const std::string_view n(needle.constData(), size_t(needle.size()));
    const char *const last = text + m_folded.size();
    size_t record = 0;
    qsizetype at = 0;
    while (record < m_entries.size()) {
        const char *hit = find(text + at, last, n);
        if (!hit)
            break;
        const qsizetype offset = hit - text;
        while (end(record) <= offset)
            ++record;
        m_matches[record] = true;
        at = end(record);
        ++record;
    }
    return m_matches;
}

} // namespace kestrova
