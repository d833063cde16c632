#include "model/sync/SyncTarget.h"

#include <QLocale>

namespace kestrova::sync {

QString statusText(const SyncStatus &status)
{
    if (!status.enabled)
        return QStringLiteral("Not syncing: everything stays on this computer.");
    if (status.progressTotal > 0 && status.progressDone < status.progressTotal)
        return QStringLiteral("Syncing… %1 of %2").arg(status.progressDone).arg(status.progressTotal);
    QString text;
    if (!status.error.isEmpty())
        text = QStringLiteral("Last error: %1").arg(status.error);
    else if (status.lastSync.isValid())
        text = QStringLiteral("Last synced %1.").arg(QLocale().toString(status.lastSync, QLocale::ShortFormat));
    else
        text = QStringLiteral("Waiting for the first sync.");
    if (status.error.isEmpty() && status.lastSync.isValid() && !status.warnings.isEmpty())
        text += QStringLiteral(" Not everything arrived: %1").arg(status.warnings.constFirst());
    if (status.newerFormat)
        text += QStringLiteral(" Another device uses a newer version of Kestrova; update to see its changes.");
    for (const HeldDeletions &held : status.held) {
        text += QStringLiteral(" Device %1 asks to delete %2 of the %3 snippets; nothing is deleted until you "
                               "apply it (kestrova sync apply %1) or refuse it (kestrova sync refuse %1).")
                    .arg(held.device)
                    .arg(held.count)
                    .arg(held.library);
    }
    return text;
}

} // namespace kestrova::sync
