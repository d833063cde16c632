#include "platform/SystemPasteboard.h"

#include <QClipboard>
#include <QMimeData>

namespace kestrova {

SystemPasteboard::SystemPasteboard(QClipboard *clipboard, QObject *parent)
    : QObject(parent)
    , m_clipboard(clipboard)
{
    connect(m_clipboard, &QClipboard::dataChanged, this, [this] { ++m_changeCount; });
}

std::optional<QString> SystemPasteboard::string() const
{
    const QMimeData *data = m_clipboard->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

bool SystemPasteboard::isSecret() const
{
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

} // namespace kestrova
