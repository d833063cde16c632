#pragma once

#include "model/Entity.h"

#include <QVariant>

#include <array>
#include <memory>

namespace kestrova {

class ObjectContext;

// A persistent record of one context. Records are identity objects: two records are the same
// record only if they are the same object, whatever their attributes. They are created by
// ObjectContext::insert…() or by a fetch, and are shared (std::shared_ptr) so that a record
// removed from its context stays a valid, detached object for whoever still holds it.
//
// A record is used only on its context's thread.
class Record
{
public:
    Record(const Record &) = delete;
    Record &operator=(const Record &) = delete;
    virtual ~Record();

    Entity entity() const { return m_entity; }
    // The context the record belongs to; null once it has left it (its deletion saved or
    // merged, an unsaved insert removed, or the context destroyed).
    ObjectContext *context() const { return m_context; }
    bool isInserted() const { return m_inserted; } // inserted and not saved yet
    bool isDeleted() const { return m_deleted; }   // removed from its context (saved or not)
    bool hasChanges() const { return m_inserted || m_changed != 0; }
    bool hasChanged(int attribute) const { return (m_changed & (1u << attribute)) != 0; }

    // Generic access by attribute number (Entity.h), for the store and for sync:
    // an absent optional is a null QVariant, a UUID a QUuid, a date a QDateTime,
    // a 16-bit number an int (values outside the range are refused by save()).
    virtual QVariant value(int attribute) const = 0;
    void setValue(int attribute, const QVariant &value);

protected:
    explicit Record(Entity entity) : m_entity(entity) {}

    // Setters: stores the value and records the change, if it is a change.
    template <typename T>
    void update(T &field, T value, int attribute)
    {
        if (field == value)
            return;
        field = std::move(value);
        didChange(attribute);
    }
    void didChange(int attribute);
    // Stores a value without recording a change (loading, merging).
    virtual void assign(int attribute, const QVariant &value) = 0;

private:
    friend class ObjectContext;

    Entity m_entity;
    ObjectContext *m_context = nullptr;
    qint64 m_key = 0;    // row in the store file; 0 until first saved
    quint64 m_serial = 0; // place of insertion into the context: the last tie-breaker of a sort
    quint32 m_changed = 0;
    bool m_inserted = false;
    bool m_deleted = false;
    // The history sequence number of each attribute's value as this context last knew it in the
    // store; a merge only takes newer values.
    std::array<qint64, 8> m_versions{};
};

using RecordPtr = std::shared_ptr<Record>;

} // namespace kestrova
