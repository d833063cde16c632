#pragma once

#include "platform/Pasteboard.h"

#include <QObject>

class QClipboard;

namespace kestrova {

// The CLIPBOARD selection through QClipboard. The change count is ours: bumped on every
// dataChanged and on our own writes, so reading it costs nothing and wakes no other program.
class SystemPasteboard : public QObject, public Pasteboard
{
    Q_OBJECT
public:
    explicit SystemPasteboard(QClipboard *clipboard, QObject *parent = nullptr);

    qint64 changeCount() const override { return m_changeCount; }
    std::optional<QString> string() const override;
    bool isSecret() const override;
    void clearContents() override;
    void setString(const QString &text) override;

private:
    QClipboard *m_clipboard;
    qint64 m_changeCount = 0;
};

} // namespace kestrova
