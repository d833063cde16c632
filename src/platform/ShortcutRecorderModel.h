#pragma once

#include "platform/Shortcut.h"
#include "platform/ShortcutStore.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace kestrova {

class ShortcutRegistration;

// The rules of the recorder control for one named shortcut: shows what is stored under the
// name, records the next key press that carries a modifier, clears it (stored as false), and
// writes through the ShortcutStore, whose shortcutChanged() lets the grabber follow at once.
class ShortcutRecorderModel : public QObject
{
    Q_OBJECT
public:
    // registration may be null (no grabber, as in tests and the onboarding preview).
    ShortcutRecorderModel(ShortcutStore &store, QString name, ShortcutRegistration *registration = nullptr,
                          QObject *parent = nullptr);
    ~ShortcutRecorderModel() override;

    QString name() const { return m_name; }
    std::optional<Shortcut> shortcut() const { return m_store.shortcut(m_name); }
    // The stored shortcut's text, empty when none is stored; where the desktop names the trigger
    // it holds for the name, its words.
    QString displayText() const;
    bool isRecording() const { return m_recording; }
    // Why the last key press was not taken, or why the stored shortcut does not work; empty if fine.
    QString message() const;

    // Listens for the next key press; where the desktop keeps the shortcuts in a dialog of its
    // own (the portal's), opens that instead.
    void startRecording();
    void cancelRecording();
    void clear();

    enum class KeyResult { Ignored, Waiting, Recorded, Cancelled, Cleared, Refused };
    // A key press while recording. Modifier keys alone keep waiting; Escape cancels and
    // Backspace or Delete clears when pressed alone; a key with at least one of Ctrl, Alt or
    // Super is recorded (Shift alone only with F-keys, which type nothing). Ignored while not
    // recording.
    KeyResult keyPressed(int qtKey, Qt::KeyboardModifiers modifiers);

signals:
    void changed();

private:
    void setRecording(bool recording);

    ShortcutStore &m_store;
    QString m_name;
    QPointer<ShortcutRegistration> m_registration;
    bool m_recording = false;
    QString m_refusal;
};

} // namespace kestrova
