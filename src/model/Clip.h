#pragma once

#include "model/Record.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace kestrova {

// One entry of the clipboard history; position 1 is the newest.
// A new record has every optional absent and position 0.
class Clip final : public Record
{
public:
    Clip() : Record(Entity::Clip) {}

    std::optional<QUuid> id() const { return m_id; }
    void setId(std::optional<QUuid> id);
    std::optional<QString> content() const { return m_content; }
    void setContent(std::optional<QString> content);
    // Signed 16-bit in the store; see Snippet::setOrder() for values outside the range.
    qint16 position() const;
    int positionValue() const { return m_position; }
    void setPosition(int position);
    std::optional<QString> device() const { return m_device; }
    void setDevice(std::optional<QString> device);

    QVariant value(int attribute) const override;

protected:
    void assign(int attribute, const QVariant &value) override;

private:
    std::optional<QUuid> m_id;
    std::optional<QString> m_content;
    int m_position = 0;
    std::optional<QString> m_device;
};

using ClipPtr = std::shared_ptr<Clip>;

} // namespace kestrova
