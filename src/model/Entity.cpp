#include "model/Entity.h"

#include <array>

namespace kestrova {

namespace {

constexpr std::array<AttributeInfo, SnippetAttribute::count> snippetAttributes{{
    {"id", AttributeType::Uuid, true},
    {"title", AttributeType::Text, true},
    {"content", AttributeType::Text, true},
    {"isFolder", AttributeType::Boolean, false},
    {"expanded", AttributeType::Boolean, false},
    {"order", AttributeType::Int16, false},
    {"timestamp", AttributeType::Date, true},
    {"inFolder", AttributeType::Text, true},
}};

constexpr std::array<AttributeInfo, ClipAttribute::count> clipAttributes{{
    {"id", AttributeType::Uuid, true},
    {"content", AttributeType::Text, true},
    {"position", AttributeType::Int16, false},
    {"device", AttributeType::Text, true},
}};

} // namespace

QString entityName(Entity entity)
{
    return entity == Entity::Snippet ? QStringLiteral("Snippet") : QStringLiteral("Clip");
}

std::optional<Entity> entityNamed(QStringView name)
{
    for (Entity entity : allEntities) {
        if (name == entityName(entity))
            return entity;
    }
    return std::nullopt;
}

int attributeCount(Entity entity)
{
    return entity == Entity::Snippet ? int(SnippetAttribute::count) : int(ClipAttribute::count);
}

const AttributeInfo &attributeInfo(Entity entity, int attribute)
{
    return entity == Entity::Snippet ? snippetAttributes.at(std::size_t(attribute))
                                     : clipAttributes.at(std::size_t(attribute));
}

std::optional<int> attributeNamed(Entity entity, QStringView name)
{
    for (int attribute = 0; attribute < attributeCount(entity); ++attribute) {
        if (name == QLatin1StringView(attributeInfo(entity, attribute).name))
            return attribute;
    }
    return std::nullopt;
}

int rankAttribute(Entity entity)
{
    return entity == Entity::Snippet ? int(SnippetAttribute::order) : int(ClipAttribute::position);
}

} // namespace kestrova
