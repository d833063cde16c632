#pragma once

#include "model/Entity.h"

#include <QVariant>

#include <algorithm>
#include <array>
#include <limits>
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

    Entity entity() const { return Entity(m_entity); }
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
    explicit Record(Entity entity) : m_entity(quint8(entity)) {}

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

    // The history token of each attribute's value as this context last knew it in the store; a
    // merge only takes newer values. Held in 32 bits, as a library holds thousands of records:
    // tokens count one store file's saved changes, far below 2^32 in any library's life. Past
    // that an attribute's version is unknown and a merge takes every value it is given.
    static quint32 versionOf(qint64 token) { return quint32(std::clamp<qint64>(token, 0, std::numeric_limits<quint32>::max())); }
    bool knows(int attribute, qint64 token) const
    {
        const quint32 known = m_versions[std::size_t(attribute)];
        return known != std::numeric_limits<quint32>::max() && token <= qint64(known);
    }

    ObjectContext *m_context = nullptr;
    qint64 m_key = 0;    // row in the store file; 0 until first saved
    quint64 m_serial = 0; // place of insertion into the context: the last tie-breaker of a sort
    std::array<quint32, 8> m_versions{};
    quint16 m_changed = 0;
    quint8 m_entity;
    bool m_inserted = false;
    bool m_deleted = false;
};

using RecordPtr = std::shared_ptr<Record>;

} // namespace kestrova
