#pragma once

#include "platform/Preferences.h"

#include <array>

namespace kestrova::prefs {

inline const QString clipHistory = QStringLiteral("clipHistory");
inline const QString historySize = QStringLiteral("historySize");
inline const QString device = QStringLiteral("device");
inline const QString firstLoad = QStringLiteral("firstLoad");
// Terminals besides the built-in list: window classes (WM_CLASS names, separated by commas or
// spaces), each optionally with the chord that pastes there ("myterm=shift+insert"; without
// one, Ctrl+Shift+V). Quick add never sends them a copy chord: it reads their selection.
inline const QString terminalClasses = QStringLiteral("terminalClasses");

// Where both stores are mirrored: "off", "folder" or "webdav"; the WebDAV password is in the
// Secret Service, never here.
inline const QString syncTarget = QStringLiteral("syncTarget");
inline const QString syncFolder = QStringLiteral("syncFolder");
inline const QString syncUrl = QStringLiteral("syncURL");
inline const QString syncUser = QStringLiteral("syncUser");

inline constexpr bool clipHistoryDefault = true;
inline constexpr double historySizeDefault = 3.0;
inline constexpr bool firstLoadDefault = true;

// History sizes offered to the user; "historySize" stores an index into this table.
inline constexpr std::array<int, 10> values{1, 5, 10, 20, 30, 50, 100, 200, 500, 1000};

// The index a stored "historySize" selects: truncated toward zero, and clamped into the
// table (a hand-edited file may hold anything, NaN included, which selects the default).
int historySizeIndex(double stored);

// The number of history entries kept for a stored "historySize".
int historySizeLimit(double stored);

// Cells with the one default each key has, so every place of use declares the same default.
inline Preference<bool> clipHistoryCell(Preferences &store) { return {store, clipHistory, clipHistoryDefault}; }
inline Preference<double> historySizeCell(Preferences &store) { return {store, historySize, historySizeDefault}; }
inline Preference<QString> deviceCell(Preferences &store) { return {store, device, QString()}; }
inline Preference<bool> firstLoadCell(Preferences &store) { return {store, firstLoad, firstLoadDefault}; }
inline Preference<QString> syncTargetCell(Preferences &store) { return {store, syncTarget, QStringLiteral("off")}; }
inline Preference<QString> syncFolderCell(Preferences &store) { return {store, syncFolder, QString()}; }
inline Preference<QString> syncUrlCell(Preferences &store) { return {store, syncUrl, QString()}; }
inline Preference<QString> syncUserCell(Preferences &store) { return {store, syncUser, QString()}; }
inline Preference<QString> terminalClassesCell(Preferences &store) { return {store, terminalClasses, QString()}; }

} // namespace kestrova::prefs
