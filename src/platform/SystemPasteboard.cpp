#include "platform/SystemPasteboard.h"

#include <QClipboard>
#include <QMimeData>

namespace kestrova {

namespace {

// Ends a watch of the pasteboard when destroyed.
class WatchHandle : public QObject
{
public:
    explicit WatchHandle(std::function<void()> end)
        : m_end(std::move(end))
    {
    }
    ~WatchHandle() override { m_end(); }

private:
    std::function<void()> m_end;
};

} // namespace

SystemPasteboard::SystemPasteboard(QClipboard *clipboard, std::unique_ptr<ClipboardWatcher> watcher, QObject *parent)
    : QObject(parent)
    , m_clipboard(clipboard)
    , m_watcher(std::move(watcher))
{
    if (m_watcher)
        connect(m_watcher.get(), &ClipboardWatcher::changed, this, &SystemPasteboard::watcherSawChange);
    else
        connect(m_clipboard, &QClipboard::dataChanged, this, [this] { ++m_changeCount; });
}

SystemPasteboard::~SystemPasteboard() = default;

void SystemPasteboard::watcherSawChange(const ClipboardContents &contents, bool read)
{
    ++m_changeCount;
    m_latest = read ? std::optional(contents) : std::nullopt;
    if (m_changed && read)
        m_changed(PasteboardChange{contents.text, contents.secret});
}

ClipboardContents SystemPasteboard::othersContents() const
{
    if (!m_latest)
        m_latest = m_watcher->readNow();
    return *m_latest;
}

std::optional<QString> SystemPasteboard::string() const
{
    if (m_watcher && !m_clipboard->ownsClipboard())
        return othersContents().text;
    const QMimeData *data = m_clipboard->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

bool SystemPasteboard::isSecret() const
{
    if (m_watcher && !m_clipboard->ownsClipboard())
        return othersContents().secret;
    const QMimeData *data = m_clipboard->mimeData(QClipboard::Clipboard);
    return data && data->data(QStringLiteral("x-kde-passwordManagerHint")).trimmed() == "secret";
}

void SystemPasteboard::clearContents()
{
    m_clipboard->clear(QClipboard::Clipboard);
    ++m_changeCount;
}

void SystemPasteboard::setString(const QString &text)
{
    m_clipboard->setText(text, QClipboard::Clipboard);
    ++m_changeCount;
}

std::unique_ptr<QObject> SystemPasteboard::watchChanges(ChangeHandler changed)
{
    if (!m_watcher)
        return nullptr;
    m_changed = std::move(changed);
    m_watcher->setReading(true);
    return std::make_unique<WatchHandle>([this] {
        m_changed = nullptr;
        m_watcher->setReading(false);
    });
}

} // namespace kestrova
