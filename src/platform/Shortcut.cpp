#include "platform/Shortcut.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kestrova {

QByteArray encodeShortcut(const Shortcut &shortcut)
{
    const QJsonObject object{{QStringLiteral("carbonKeyCode"), shortcut.carbonKeyCode},
                             {QStringLiteral("carbonModifiers"), shortcut.carbonModifiers}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<Shortcut> decodeShortcut(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue key = object.value(QStringLiteral("carbonKeyCode"));
    const QJsonValue modifiers = object.value(QStringLiteral("carbonModifiers"));
    if (!key.isDouble() || !modifiers.isDouble())
        return std::nullopt;
    return Shortcut{key.toInt(), modifiers.toInt()};
}

} // namespace kestrova
