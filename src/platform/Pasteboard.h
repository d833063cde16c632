#pragma once

#include <QString>

#include <optional>

namespace kestrova {

// The desktop's general clipboard, plain text only. Main thread only.
class Pasteboard
{
public:
    virtual ~Pasteboard() = default;

    // Changes whenever new contents arrive, our own writes included; equal values mean nothing new.
    // Never talks to another process.
    virtual qint64 changeCount() const = 0;
    // The current plain text, or none when the clipboard holds no text.
    virtual std::optional<QString> string() const = 0;
    // Whether a password manager marked the current contents secret.
    virtual bool isSecret() const = 0;
    virtual void clearContents() = 0;
    virtual void setString(const QString &text) = 0;
};

} // namespace kestrova
