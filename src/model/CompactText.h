#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace kestrova {

// Two texts kept for long (a record's title and content) in one allocation, each in half the
// bytes when every character of it is Latin-1, as most snippets' are, else as UTF-16. Read
// back as QStrings (copies). Two empty texts hold no allocation.
class CompactTexts
{
public:
    enum Part { First = 0, Second = 1 };

    QString text(Part part) const;
    // Sets one of the two; false when it holds that text already.
    bool set(Part part, QStringView text);

private:
    struct Range
    {
        const char *bytes;
        qsizetype size;
        bool latin1;
    };
    Range range(Part part) const;

    // Empty, or: a byte of form bits (1 << part: that part is Latin-1), the first part's size in
    // bytes (4 bytes), then the two parts' characters.
    QByteArray m_bytes;
};

} // namespace kestrova
