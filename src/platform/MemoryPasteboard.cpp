#include "platform/MemoryPasteboard.h"

namespace kestrova {

std::optional<QString> MemoryPasteboard::string() const
{
    ++m_stringReads;
    return m_text;
}

void MemoryPasteboard::clearContents()
{
    changed(std::nullopt, false);
}

void MemoryPasteboard::setString(const QString &text)
{
    changed(text, false);
}

void MemoryPasteboard::setExternal(const std::optional<QString> &text, bool secret)
{
    changed(text, secret);
}

void MemoryPasteboard::changed(const std::optional<QString> &text, bool secret)
{
    m_text = text;
    m_secret = secret;
    ++m_changeCount;
    if (m_watcher && *m_watcher)
        (*m_watcher)(PasteboardChange{text, secret});
}

std::unique_ptr<QObject> MemoryPasteboard::watchChanges(ChangeHandler changed)
{
    if (m_changes == Changes::Polled)
        return nullptr;
    m_watcher = std::make_shared<ChangeHandler>(std::move(changed));
    auto handle = std::make_unique<QObject>();
    QObject::connect(handle.get(), &QObject::destroyed, [watcher = m_watcher] { *watcher = nullptr; });
    return handle;
}

} // namespace kestrova
