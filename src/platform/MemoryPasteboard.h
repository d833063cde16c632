#pragma once

#include "platform/Pasteboard.h"

namespace kestrova {

// A clipboard of our own: a text buffer with a change counter. Tests play the other
// applications with setExternal().
class MemoryPasteboard : public Pasteboard
{
public:
    qint64 changeCount() const override { return m_changeCount; }
    std::optional<QString> string() const override;
    bool isSecret() const override { return m_secret; }
    void clearContents() override;
    void setString(const QString &text) override;

    // Another application copies: text, or none for non-text data, optionally marked secret.
    void setExternal(const std::optional<QString> &text, bool secret = false);

    // How often string() was asked: a poll that finds nothing new must not ask.
    int stringReads() const { return m_stringReads; }

private:
    std::optional<QString> m_text;
    bool m_secret = false;
    qint64 m_changeCount = 0;
    mutable int m_stringReads = 0;
};

} // namespace kestrova
