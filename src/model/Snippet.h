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

    std::optional<QUuid> id() const { return m_id; }
    void setId(std::optional<QUuid> id);
    const std::optional<QString> &title() const { return m_title; }
    void setTitle(std::optional<QString> title);
    const std::optional<QString> &content() const { return m_content; }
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
    std::optional<QDateTime> timestamp() const { return m_timestamp; }
    void setTimestamp(std::optional<QDateTime> timestamp);
    std::optional<QString> inFolder() const { return m_inFolder; }
    void setInFolder(std::optional<QString> inFolder);

    QVariant value(int attribute) const override;

protected:
    void assign(int attribute, const QVariant &value) override;

private:
    std::optional<QUuid> m_id;
    std::optional<QString> m_title;
    std::optional<QString> m_content;
    bool m_isFolder = false;
    bool m_expanded = false;
    int m_order = 0;
    std::optional<QDateTime> m_timestamp;
    std::optional<QString> m_inFolder;
};

using SnippetPtr = std::shared_ptr<Snippet>;

} // namespace kestrova
