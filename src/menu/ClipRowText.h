#pragma once

#include <QString>

namespace kestrova {

// Longest row text we compute: far more than two lines of a 300-point row can show, so the
// cut is never visible, and a clip of megabytes costs no more than a short one.
inline constexpr qsizetype rowTextLimit = 512;

// The largest tooltip we show, in lines and in characters a line: a tooltip of megabytes freezes
// the desktop, and a big one covers the list it explains.
inline constexpr int tooltipLines = 15;
inline constexpr qsizetype tooltipLineLength = 80;

// The text of a history row: the content trimmed of whitespace at both ends, each "\n" made a
// space, then every pair of consecutive spaces removed (left to right, without overlap), so a
// run of k spaces and newlines leaves k mod 2 spaces. Computed from the start of the content
// only, and at most rowTextLimit code units long.
QString rowText(const QString &content);

// The row's tooltip: the content as stored, its lines broken after tooltipLineLength code units,
// and cut after tooltipLines lines with an ellipsis.
QString tooltipText(const QString &content);

} // namespace kestrova
