#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace kestrova::sync {

// Where both stores are mirrored. Without a target Kestrova keeps everything on this computer.
struct SyncTarget
{
    enum class Kind { None, Folder, WebDav };

    Kind kind = Kind::None;
    QString folder;
    QUrl url;
    QString user;
    QString password; // held in memory only; stored in the Secret Service
    QString unusable; // why the stored target can't be used (a password the keyring withheld)

    bool operator==(const SyncTarget &) const = default;
};

// Remote deletions that would empty much of the library, waiting for the user's word.
struct HeldDeletions
{
    QString device;
    int count = 0;   // records they would delete
    int library = 0; // of so many

    bool operator==(const HeldDeletions &) const = default;
};

struct SyncStatus
{
    bool enabled = false;
    bool syncing = false;
    QDateTime lastSync;  // the last cycle that went through
    QString error;       // the last failure in plain words; empty after a good cycle
    bool newerFormat = false;
    QStringList warnings; // what the last good cycle could not take in, in plain words
    int progressDone = 0; // of the import under way
    int progressTotal = 0;
    QList<HeldDeletions> held;

    bool operator==(const SyncStatus &) const = default;
};

// The status line of the settings and of `kestrova sync status`.
QString statusText(const SyncStatus &status);

} // namespace kestrova::sync

Q_DECLARE_METATYPE(kestrova::sync::SyncTarget)
Q_DECLARE_METATYPE(kestrova::sync::SyncStatus)
