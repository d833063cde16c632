#pragma once

#include "model/CompactText.h"
#include "model/Record.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <memory>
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
    std::optional<QString> title() const { return text(CompactTexts::First, hasTitle); }
    void setTitle(std::optional<QString> title);
    std::optional<QString> content() const { return text(CompactTexts::Second, hasContent); }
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
    std::optional<QString> inFolder() const { return m_inFolder ? std::optional(*m_inFolder) : std::nullopt; }
    void setInFolder(std::optional<QString> inFolder);

    // Changes whenever the title or the content may have changed (set, loaded or merged), so
    // that what is derived from them knows when to derive it again.
    quint32 textRevision() const { return m_textRevision; }

    QVariant value(int attribute) const override;

protected:
    void assign(int attribute, const QVariant &value) override;

private:
    // Which optionals are present: kept as bits beside plain fields, as the library holds
    // thousands of records and each std::optional would pad its value by up to 8 bytes.
    enum Present : quint8 { hasId = 1, hasTitle = 2, hasContent = 4, hasTimestamp = 8 };

    template <typename T>
    std::optional<T> optional(const T &field, Present bit) const
    {
        return (m_present & bit) ? std::optional<T>(field) : std::nullopt;
    }
    std::optional<QString> text(CompactTexts::Part part, Present bit) const
    {
        return (m_present & bit) ? std::optional(m_texts.text(part)) : std::nullopt;
    }
    template <typename T>
    QVariant variant(const T &field, Present bit) const
    {
        return (m_present & bit) ? QVariant::fromValue(field) : QVariant();
    }
    // Stores the value; false when it is the one held already.
    template <typename T>
    bool store(T &field, Present bit, std::optional<T> value);
    bool storeText(CompactTexts::Part part, Present bit, const std::optional<QString> &value);
    bool storeFolder(std::optional<QString> value);

    // The flags first: they fill the space the record's own fields leave at their end.
    quint8 m_present = 0;
    bool m_isFolder = false;
    bool m_expanded = false;
    CompactTexts m_texts; // the title and the content
    std::unique_ptr<QString> m_inFolder; // seldom set: its room is taken only then
    QDateTime m_timestamp;
    QUuid m_id;
    int m_order = 0;
    quint32 m_textRevision = 0;
};

using SnippetPtr = std::shared_ptr<Snippet>;

} // namespace kestrova
