#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kestrova {

// One change of the clipboard, with what it held right after it.
struct PasteboardChange
{
    std::optional<QString> text; // none: no text, or its owner did not answer in time
    bool secret = false;         // a password manager marked it secret
};

// The desktop's general clipboard, plain text only. Main thread only.
class Pasteboard
{
public:
    using ChangeHandler = std::function<void(const PasteboardChange &)>;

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

    // Hands every later change to changed, in the order they happened, on the main thread, for
    // as long as the returned handle lives (one watcher at a time). Null where the platform tells
    // no changes: watch changeCount() then.
    virtual std::unique_ptr<QObject> watchChanges(ChangeHandler changed) = 0;
};

} // namespace kestrova
