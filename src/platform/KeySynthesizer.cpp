#include "platform/KeySynthesizer.h"

namespace kestrova {

void MemoryKeySynthesizer::post(const KeyStroke &stroke, const QList<quint32> &)
{
    m_strokes.append(stroke);
    emit posted(stroke);
}

void UnavailableKeySynthesizer::post(const KeyStroke &stroke, const QList<quint32> &)
{
    emit notPosted(stroke);
}

} // namespace kestrova
