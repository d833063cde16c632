#pragma once

#include "model/Record.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace kestrova {

// One entry of the library: a snippet of text, or a folder (isFolder). Folder membership is
// positional: in the order of `order`, a folder owns the snippets up to the next folder.
// A new record has every optional absent and numbers/flags at 0/false.
class Snippet final : public Record
{
public:
    Snippet() : Record(Entity::Snippet) {}

    std::optional<QUuid> id() const { return optional(m_id, hasId); }
    void setId(std::optional<QUuid> id);
    std::optional<QString> title() const { return optional(m_title, hasTitle); }
    void setTitle(std::optional<QString> title);
    std::optional<QString> content() const { return optional(m_content, hasContent); }
    void setContent(std::optional<QString> content);
    bool isFolder() const { return m_isFolder; }
    void setIsFolder(bool isFolder);
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // The stored value is signed 16-bit; setOrder() accepts any int so that a value outside
    // the range is refused by save() with an error instead of wrapping. Until then order()
    // reports it clamped to the range.
    qint16 order() const;
    int orderValue() const { return m_order; }
    void setOrder(int order);
    std::optional<QDateTime> timestamp() const { return optional(m_timestamp, hasTimestamp); }
    void setTimestamp(std::optional<QDateTime> timestamp);
    std::optional<QString> inFolder() const { return optional(m_inFolder, hasInFolder); }
    void setInFolder(std::optional<QString> inFolder);

    // The title and the content as they are, without an optional's copy: a missing one is the
    // empty text.
    const QString &titleText() const { return m_title; }
    const QString &contentText() const { return m_content; }
    // Changes whenever the title or the content may have changed (set, loaded or merged), so
    // that what is derived from them knows when to derive it again.
    quint32 textRevision() const { return m_textRevision; }

    QVariant value(int attribute) const override;

protected:
    void assign(int attribute, const QVariant &value) override;

private:
    // Which optionals are present: kept as bits beside plain fields, as the library holds
    // thousands of records and each std::optional would pad its value by up to 8 bytes.
    enum Present : quint8 { hasId = 1, hasTitle = 2, hasContent = 4, hasTimestamp = 8, hasInFolder = 16 };

    template <typename T>
    std::optional<T> optional(const T &field, Present bit) const
    {
        return (m_present & bit) ? std::optional<T>(field) : std::nullopt;
    }
    template <typename T>
    QVariant variant(const T &field, Present bit) const
    {
        return (m_present & bit) ? QVariant::fromValue(field) : QVariant();
    }
    // Stores the value; false when it is the one held already.
    template <typename T>
    bool store(T &field, Present bit, std::optional<T> value);

    // The flags first: they fill the space the record's own fields leave at their end.
    quint8 m_present = 0;
    bool m_isFolder = false;
    bool m_expanded = false;
    quint32 m_textRevision = 0;
    QString m_title;
    QString m_content;
    QString m_inFolder;
    QDateTime m_timestamp;
    QUuid m_id;
    int m_order = 0;
};

using SnippetPtr = std::shared_ptr<Snippet>;

} // namespace kestrova
