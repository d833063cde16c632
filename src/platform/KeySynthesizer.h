#pragma once

#include "platform/KeyStroke.h"

#include <QList>
#include <QObject>

namespace kestrova {

// Posts chords into the application in front, as if the user typed them.
class KeySynthesizer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Posts stroke into the window with the keyboard focus once the user has let go of the keys
    // in waitFor (keysyms) and of every modifier: a still-held Super would turn Ctrl+V into
    // Super+Ctrl+V. Returns at once; the wait never blocks the event loop. Strokes go out in the
    // order they were asked for; posted() follows each.
    virtual void post(const KeyStroke &stroke, const QList<quint32> &waitFor = {}) = 0;

signals:
    void posted(const KeyStroke &stroke);
    // The stroke could not go out (no way to type into the window in front, or it never got the
    // focus back): nothing was typed.
    void notPosted(const KeyStroke &stroke);
};

// A session with no way to type into other windows: every stroke is reported not posted, at
// once, so the caller tells the user to paste (or copy) by hand.
class UnavailableKeySynthesizer : public KeySynthesizer
{
    Q_OBJECT
public:
    using KeySynthesizer::KeySynthesizer;

    void post(const KeyStroke &stroke, const QList<quint32> &waitFor = {}) override;
};

// Remembers what was posted instead of posting it (tests).
class MemoryKeySynthesizer : public KeySynthesizer
{
    Q_OBJECT
public:
    using KeySynthesizer::KeySynthesizer;

    void post(const KeyStroke &stroke, const QList<quint32> &waitFor = {}) override;
    const QList<KeyStroke> &strokes() const { return m_strokes; }

private:
    QList<KeyStroke> m_strokes;
};

} // namespace kestrova
