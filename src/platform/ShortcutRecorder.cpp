#include "platform/ShortcutRecorder.h"

#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrova {

ShortcutRecorder::ShortcutRecorder(ShortcutStore &store, const QString &name, ShortcutRegistration *registration,
                                   QWidget *parent)
    : QWidget(parent)
    , m_model(store, name, registration)
    , m_field(new QToolButton(this))
    , m_clear(new QToolButton(this))
    , m_message(new QLabel(this))
{
    setFocusPolicy(Qt::StrongFocus);
    m_field->setObjectName(QStringLiteral("shortcutField"));
    m_field->setMinimumWidth(140);
    m_field->setCheckable(true);
    m_field->setFocusPolicy(Qt::NoFocus);
    m_clear->setObjectName(QStringLiteral("shortcutClear"));
    m_clear->setText(QStringLiteral("✕"));
    m_clear->setToolTip(QStringLiteral("Clear shortcut"));
    m_clear->setAutoRaise(true);
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_message->setObjectName(QStringLiteral("shortcutMessage"));
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("color: #c01c28;"));

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(m_field);
    row->addWidget(m_clear);
    row->addStretch();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addLayout(row);
    column->addWidget(m_message);

    connect(m_field, &QToolButton::clicked, this, [this] {
        if (m_model.isRecording()) {
            m_model.cancelRecording();
            return;
        }
        setFocus(Qt::MouseFocusReason);
        m_model.startRecording();
    });
    connect(m_clear, &QToolButton::clicked, &m_model, &ShortcutRecorderModel::clear);
    connect(&m_model, &ShortcutRecorderModel::changed, this, &ShortcutRecorder::refresh);
    refresh();
}

bool ShortcutRecorder::event(QEvent *event)
{
    // While recording, every key is ours: Tab must not move the focus, nor a window shortcut fire.
    if (event->type() == QEvent::ShortcutOverride && m_model.isRecording()) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress && m_model.isRecording()) {
        keyPressEvent(static_cast<QKeyEvent *>(event));
        return true;
    }
    return QWidget::event(event);
}

void ShortcutRecorder::keyPressEvent(QKeyEvent *event)
{
    const bool opens = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return;
    if (!m_model.isRecording() && opens && event->modifiers() == Qt::NoModifier) {
        m_model.startRecording();
        return;
    }
    if (m_model.keyPressed(event->key(), event->modifiers()) == ShortcutRecorderModel::KeyResult::Ignored)
        QWidget::keyPressEvent(event);
}

void ShortcutRecorder::focusOutEvent(QFocusEvent *event)
{
    if (m_model.isRecording())
        m_model.cancelRecording();
    QWidget::focusOutEvent(event);
}

void ShortcutRecorder::refresh()
{
    const QString text = m_model.displayText();
    if (m_model.isRecording())
        m_field->setText(QStringLiteral("Type shortcut…"));
    else
        m_field->setText(text.isEmpty() ? QStringLiteral("None") : text);
    m_field->setChecked(m_model.isRecording());
    m_clear->setEnabled(!text.isEmpty());
    const QString message = m_model.message();
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    holdKeyboard(m_model.isRecording());
}

// While it listens the recorder holds the keyboard, so that a combination another program has
// grabbed reaches it too and it can say so, instead of waiting for a key that never comes. In
// a menu's page the menu's window already holds the keyboard.
void ShortcutRecorder::holdKeyboard(bool hold)
{
    hold = hold && window()->windowType() != Qt::Popup;
    if (hold == m_holdsKeyboard)
        return;
    m_holdsKeyboard = hold;
    if (hold)
        grabKeyboard();
    else
        releaseKeyboard();
}

} // namespace kestrova
