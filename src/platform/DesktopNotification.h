#pragma once

#include <QString>

namespace kestrova {

// Shows a notification through the desktop's notification service on the session bus; returns
// at once. Nothing is shown (and nothing waits) where no such service runs.
void showDesktopNotification(const QString &summary, const QString &body = {});

} // namespace kestrova
