#pragma once

#include "platform/Pasteboard.h"

namespace kestrova {

// A clipboard of our own: a text buffer with a change counter. Tests play the other
// applications with setExternal(). Told changes reach the watcher at once, as they are made.
class MemoryPasteboard : public Pasteboard
{
public:
    enum class Changes { Polled, Told };
    explicit MemoryPasteboard(Changes changes = Changes::Polled)
        : m_changes(changes)
    {
    }

    qint64 changeCount() const override { return m_changeCount; }
    std::optional<QString> string() const override;
    bool isSecret() const override { return m_secret; }
    void clearContents() override;
    void setString(const QString &text) override;
    // Null while changes are Polled.
    std::unique_ptr<QObject> watchChanges(ChangeHandler changed) override;

    // Another application copies: text, or none for non-text data, optionally marked secret.
    void setExternal(const std::optional<QString> &text, bool secret = false);

    // How often string() was asked: a poll that finds nothing new must not ask.
    int stringReads() const { return m_stringReads; }

private:
    void changed(const std::optional<QString> &text, bool secret);

    Changes m_changes;
    std::optional<QString> m_text;
    bool m_secret = false;
    qint64 m_changeCount = 0;
    mutable int m_stringReads = 0;
    std::shared_ptr<ChangeHandler> m_watcher;
};

} // namespace kestrova
