#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace kestrova {

// What the clipboard held at one moment, as its owner gave it.
struct ClipboardContents
{
    std::optional<QString> text; // none: no text, or the owner did not answer in time
    bool secret = false;         // a password manager marked it secret; its text is never read
};

// Hears every change of the clipboard straight from the display server, whoever made it (this
// program included), and reads the new contents off the main thread with a time limit, so an
// owner that never answers costs only its own copy.
class ClipboardWatcher : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // While on, the contents of every change are read; while off, changes are only told.
    virtual void setReading(bool on) = 0;
    // The current contents, read now; blocks at most the read's time limit. Never while this
    // program owns the clipboard: its own main thread would have to answer.
    virtual ClipboardContents readNow() = 0;

signals:
    // One per change, in the order the changes happened, on this object's thread. read is false
    // when reading was off at the change (contents then empty).
    void changed(const kestrova::ClipboardContents &contents, bool read);
};

} // namespace kestrova
