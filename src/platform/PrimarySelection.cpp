#include "platform/PrimarySelection.h"

#include <QClipboard>
#include <QMimeData>

namespace kestrova {

SystemPrimarySelection::SystemPrimarySelection(QClipboard *clipboard)
    : m_clipboard(clipboard)
{
}

std::optional<QString> SystemPrimarySelection::text() const
{
    if (!m_clipboard || !m_clipboard->supportsSelection())
        return std::nullopt;
    const QMimeData *data = m_clipboard->mimeData(QClipboard::Selection);
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

void SystemPrimarySelection::setText(const QString &text)
{
    if (m_clipboard && m_clipboard->supportsSelection())
        m_clipboard->setText(text, QClipboard::Selection);
}

} // namespace kestrova
