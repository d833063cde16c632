#pragma once

#include "platform/ClipboardWatcher.h"
#include "platform/Pasteboard.h"

#include <QObject>

class QClipboard;

namespace kestrova {

// The CLIPBOARD selection: written through QClipboard (Qt then owns it and answers the other
// programs), read through a watcher where the platform has one. The change count is ours:
// bumped on every change the watcher tells (without one, on every dataChanged) and on our own
// writes, so reading it costs nothing and wakes no other program.
//
// With a watcher, what another program copied is read off the main thread as it is copied, so
// an owner that never answers freezes nothing; without one, reads go through QClipboard and
// changes are not told (watchChanges() is null).
class SystemPasteboard : public QObject, public Pasteboard
{
    Q_OBJECT
public:
    explicit SystemPasteboard(QClipboard *clipboard, std::unique_ptr<ClipboardWatcher> watcher = nullptr,
                              QObject *parent = nullptr);
    ~SystemPasteboard() override;

    qint64 changeCount() const override { return m_changeCount; }
    std::optional<QString> string() const override;
    bool isSecret() const override;
    void clearContents() override;
    void setString(const QString &text) override;
    std::unique_ptr<QObject> watchChanges(ChangeHandler changed) override;

private:
    void watcherSawChange(const ClipboardContents &contents, bool read);
    // What another program's copy holds: read at the change, or now, within the watcher's limit.
    ClipboardContents othersContents() const;

    QClipboard *m_clipboard;
    std::unique_ptr<ClipboardWatcher> m_watcher;
    qint64 m_changeCount = 0;
    mutable std::optional<ClipboardContents> m_latest; // of the last change told, when read
    ChangeHandler m_changed;
};

} // namespace kestrova
