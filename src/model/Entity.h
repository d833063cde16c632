#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace kestrova {

// The two record types. Their names are part of the stored format shared with other devices.
enum class Entity { Snippet, Clip };

inline constexpr Entity allEntities[] = {Entity::Snippet, Entity::Clip};

QString entityName(Entity entity);                           // "Snippet", "Clip"
std::optional<Entity> entityNamed(QStringView name);

// Attributes in stored-column order. The numbers index Record::value()/setValue().
namespace SnippetAttribute {
enum : int { id, title, content, isFolder, expanded, order, timestamp, inFolder, count };
}
namespace ClipAttribute {
enum : int { id, content, position, device, count };
}

enum class AttributeType { Uuid, Text, Boolean, Int16, Date };

struct AttributeInfo
{
    const char *name;
    AttributeType type;
    bool optional;
};

int attributeCount(Entity entity);
const AttributeInfo &attributeInfo(Entity entity, int attribute);
std::optional<int> attributeNamed(Entity entity, QStringView name);
// The attribute that ranks the entity's records (a snippet's order, a clip's position): derived
// again on every device, and renumbered for many records at once.
int rankAttribute(Entity entity);

} // namespace kestrova
