#pragma once

#include "platform/ShortcutRecorderModel.h"

#include <QWidget>

class QLabel;
class QToolButton;

namespace kestrova {

// The recorder control: a field showing the stored shortcut; click it and press the new
// combination (Escape cancels, Backspace clears); the small button clears it. A message line
// below appears when a key was refused or another program holds the combination.
class ShortcutRecorder : public QWidget
{
    Q_OBJECT
public:
    ShortcutRecorder(ShortcutStore &store, const QString &name, ShortcutRegistration *registration = nullptr,
                     QWidget *parent = nullptr);

    ShortcutRecorderModel &model() { return m_model; }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void refresh();
    void holdKeyboard(bool hold);

    ShortcutRecorderModel m_model;
    bool m_holdsKeyboard = false;
    QToolButton *m_field;
    QToolButton *m_clear;
    QLabel *m_message;
};

} // namespace kestrova
