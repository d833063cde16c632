#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

namespace kestrova {

// The update feed is one small JSON object (at most 64 KiB), served over HTTPS:
//
//   {
//     "version":   "1.4.2",                                     dotted whole numbers, 1 to 4 parts
//     "url":       "https://downloads.example.org/kestrova-1.4.2.tar.xz",   HTTPS only
//     "size":      18273645,                                    bytes, 1 … 256 MiB
//     "signature": "<base64 of the 64-byte Ed25519 signature of the file's bytes>",
//     "notes":     "Plain text shown to the user (optional)"
//   }
//
// The signature is checked against the Ed25519 public key configured with the feed (32 bytes,
// base64, preference "updater.publicKey"); a download that fails the check is deleted. Unknown
// members are ignored, so the format can grow.
struct UpdateFeedEntry
{
    QString version;
    QUrl url;
    qint64 size = 0;
    QByteArray signature;
    QString notes;
};

inline constexpr qint64 maxFeedBytes = 64 * 1024;
inline constexpr qint64 maxUpdateBytes = 256LL * 1024 * 1024;

// The entry, or a text saying what is wrong with the feed.
std::variant<UpdateFeedEntry, QString> parseUpdateFeed(const QByteArray &json);

bool isValidVersion(const QString &version);
// Negative, zero or positive as a is older than, the same as or newer than b ("1.2" == "1.2.0").
// Both must be valid versions.
int compareVersions(const QString &a, const QString &b);

// Where we fetch from: HTTPS anywhere, plain HTTP only from this machine (tests, local mirrors).
bool isAllowedUpdateUrl(const QUrl &url);
// The same for an address the feed at feedUrl leads to (its download, a redirect): plain HTTP
// only when the feed itself is served so from this machine; an HTTPS feed never leads to HTTP.
bool isAllowedUpdateUrl(const QUrl &url, const QUrl &feedUrl);

// Ed25519 signature check; false for a key or signature of the wrong size.
bool verifyEd25519(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature);

} // namespace kestrova
