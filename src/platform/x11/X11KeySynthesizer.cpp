#include "platform/x11/X11KeySynthesizer.h"

#include "platform/x11/X11Connection.h"

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace kestrova {

namespace {

constexpr int pollIntervalMs = 2;

// Keysyms we press for a modifier of the stored encoding.
constexpr struct
{
    int bit;
    quint32 keysym;
} modifierKeys[] = {
    {Shortcut::control, XK_Control_L},
    {Shortcut::shift, XK_Shift_L},
    {Shortcut::option, XK_Alt_L},
    {Shortcut::command, XK_Super_L},
};

} // namespace

X11KeySynthesizer::X11KeySynthesizer(xcb_connection_t *connection, QObject *parent)
    : KeySynthesizer(parent)
    , m_connection(connection)
{
    m_pollTimer.setInterval(pollIntervalMs);
    m_pollTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pollTimer, &QTimer::timeout, this, &X11KeySynthesizer::poll);
}

void X11KeySynthesizer::post(const KeyStroke &stroke, const QList<quint32> &waitFor)
{
    m_queue.push_back({stroke, waitFor});
    if (!m_busy)
        startNext();
}

void X11KeySynthesizer::startNext()
{
    if (m_queue.empty()) {
        m_busy = false;
        return;
    }
    m_busy = true;
    const x11::KeyboardMap map(m_connection);
    m_watched = map.heldModifierKeycodes();
    for (quint32 keysym : m_queue.front().waitFor) {
        if (const quint8 code = map.keycode(keysym))
            m_watched.push_back(code);
    }
    m_waited.start();
    poll(); // usually nothing is held: post without waiting for the timer
}

void X11KeySynthesizer::poll()
{
    const std::vector<quint8> held = keysDown();
    if (!held.empty() && m_waited.elapsed() < m_boundMs) {
        if (!m_pollTimer.isActive())
            m_pollTimer.start();
        return;
    }
    m_pollTimer.stop();
    releaseKeys(held);
    const KeyStroke stroke = m_queue.front().stroke;
    m_queue.pop_front();
    postNow(stroke);
    emit posted(stroke);
    startNext();
}

std::vector<quint8> X11KeySynthesizer::keysDown() const
{
    const std::unique_ptr<xcb_query_keymap_reply_t, decltype(&std::free)> reply(
        xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr), &std::free);
    std::vector<quint8> down;
    if (!reply)
        return down;
    for (quint8 code : m_watched) {
        if (reply->keys[code / 8] & (1 << (code % 8)))
            down.push_back(code);
    }
    std::sort(down.begin(), down.end());
    down.erase(std::unique(down.begin(), down.end()), down.end());
    return down;
}

void X11KeySynthesizer::releaseKeys(const std::vector<quint8> &keycodes)
{
    for (quint8 code : keycodes)
        fake(XCB_KEY_RELEASE, code);
}

void X11KeySynthesizer::postNow(const KeyStroke &stroke)
{
    const x11::KeyboardMap map(m_connection);
    std::vector<quint8> modifiers;
    for (const auto &modifier : modifierKeys) {
        if (!(stroke.modifiers & modifier.bit))
            continue;
        if (const quint8 code = map.keycode(modifier.keysym))
            modifiers.push_back(code);
    }
    const quint8 key = map.keycode(stroke.keysym);
    for (quint8 code : modifiers)
        fake(XCB_KEY_PRESS, code);
    if (key)
        fake(XCB_KEY_PRESS, key);
    for (auto code = modifiers.rbegin(); code != modifiers.rend(); ++code)
        fake(XCB_KEY_RELEASE, *code);
    if (key)
        fake(XCB_KEY_RELEASE, key);
    xcb_flush(m_connection);
}

void X11KeySynthesizer::fake(quint8 type, quint8 keycode)
{
    xcb_test_fake_input(m_connection, type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

} // namespace kestrova
