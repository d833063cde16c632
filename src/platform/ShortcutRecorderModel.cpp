#include "platform/ShortcutRecorderModel.h"

#include "platform/KeyCodes.h"
#include "platform/ShortcutRegistration.h"
#include "platform/StoredShortcut.h"

namespace kestrova {

namespace {

bool isModifierKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

bool isFunctionKey(const KeyCode &key)
{
    return key.qtKey >= Qt::Key_F1 && key.qtKey <= Qt::Key_F35;
}

} // namespace

ShortcutRecorderModel::ShortcutRecorderModel(ShortcutStore &store, QString name, ShortcutRegistration *registration,
                                             QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_name(std::move(name))
    , m_registration(registration)
{
    connect(&m_store, &ShortcutStore::shortcutChanged, this, [this](const QString &changedName) {
        if (changedName == m_name)
            emit changed();
    });
    connect(&m_store, &ShortcutStore::desktopTriggerChanged, this, [this](const QString &changedName) {
        if (changedName == m_name)
            emit changed();
    });
    if (m_registration) {
        connect(m_registration, &ShortcutRegistration::conflictChanged, this, [this](const QString &changedName) {
            if (changedName == m_name)
                emit changed();
        });
    }
}

ShortcutRecorderModel::~ShortcutRecorderModel()
{
    if (m_registration)
        m_registration->setRecording(this, false);
}

QString ShortcutRecorderModel::displayText() const
{
    return shownShortcutText(m_store, m_name, m_registration && m_registration->desktopDescribesTriggers());
}

QString ShortcutRecorderModel::message() const
{
    if (!m_refusal.isEmpty())
        return m_refusal;
    if (!m_registration)
        return {};
    const auto held = m_registration->conflict(m_name);
    if (held && held == shortcut())
        return conflictMessage(*held);
    return {};
}

void ShortcutRecorderModel::startRecording()
{
    m_refusal.clear();
    // The desktop keeps the shortcuts and changes them in a dialog of its own.
    if (m_registration && m_registration->openDesktopDialog()) {
        emit changed();
        return;
    }
    setRecording(true);
}

void ShortcutRecorderModel::cancelRecording()
{
    m_refusal.clear();
    setRecording(false);
}

void ShortcutRecorderModel::clear()
{
    m_refusal.clear();
    m_store.setShortcut(m_name, std::nullopt);
    setRecording(false);
}

ShortcutRecorderModel::KeyResult ShortcutRecorderModel::keyPressed(int qtKey, Qt::KeyboardModifiers modifiers)
{
    if (!m_recording)
        return KeyResult::Ignored;
    if (isModifierKey(qtKey))
        return KeyResult::Waiting;
    const int mask = carbonModifiersFromQt(modifiers);
    if (mask == 0 && qtKey == Qt::Key_Escape) {
        cancelRecording();
        return KeyResult::Cancelled;
    }
    if (mask == 0 && (qtKey == Qt::Key_Backspace || qtKey == Qt::Key_Delete)) {
        clear();
        return KeyResult::Cleared;
    }
    const auto key = keyForQtKey(qtKey, modifiers);
    const bool strongModifier = mask & (Shortcut::command | Shortcut::option | Shortcut::control);
    if (!key || !(strongModifier || (mask == Shortcut::shift && isFunctionKey(*key)))) {
        m_refusal = key ? QStringLiteral("Press the key together with Ctrl, Alt or Super.")
                        : QStringLiteral("This key can't be used in a shortcut.");
        emit changed();
        return KeyResult::Refused;
    }
    m_refusal.clear();
    // Stored before recording ends, so a grabber that resumes at that moment grabs the new one.
    m_store.setShortcut(m_name, Shortcut{key->virtualKeyCode, mask});
    setRecording(false);
    return KeyResult::Recorded;
}

void ShortcutRecorderModel::setRecording(bool recording)
{
    m_recording = recording;
    if (m_registration)
        m_registration->setRecording(this, recording);
    emit changed();
}

} // namespace kestrova
