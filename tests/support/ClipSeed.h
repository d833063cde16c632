#pragma once

// Header only: for tests that link the model layer.
#include "model/ObjectContext.h"

#include <QStringList>
#include <QUuid>

namespace kestrova::test {

// Inserts one clip per text into context, the first at position 1 (newest), and saves.
// "<none>" inserts a clip without content.
inline SaveError insertClips(ObjectContext &context, const QStringList &contents)
{
    for (int i = 0; i < contents.size(); ++i) {
        const ClipPtr clip = context.insertClip();
        clip->setId(QUuid::createUuid());
        if (contents[i] != u"<none>")
            clip->setContent(contents[i]);
        clip->setPosition(i + 1);
    }
    return context.save();
}

} // namespace kestrova::test
