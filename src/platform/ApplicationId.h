#pragma once

#include <QString>

namespace kestrova {

// The name of the installed desktop entry (io.kestrova.Kestrova.desktop) and of the icon in the
// hicolor theme: docks and the desktop's menu match our windows and entries by it.
inline const QString applicationId = QStringLiteral("io.kestrova.Kestrova");

} // namespace kestrova
