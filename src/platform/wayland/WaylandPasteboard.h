#pragma once

#include "platform/Pasteboard.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

struct wl_proxy;

namespace kestrova {

namespace wayland {
class Connection;
}

// The clipboard through the compositor's data control protocol (wlroots compositors, KDE), the
// standard ext-data-control-v1 or its wlroots forerunner, which speak the same messages: it
// hears every copy, Wayland-native ones included, and reads it without a window of ours having
// the focus. Each new selection is read whole (with the password manager's secret hint) before
// the change count moves and the change is told; our own writes are served from here.
class WaylandPasteboard : public QObject, public Pasteboard
{
    Q_OBJECT
public:
    enum class Protocol { Ext, Wlr };
    // Null when the compositor does not offer that protocol.
    static std::unique_ptr<WaylandPasteboard> create(wayland::Connection &connection, Protocol protocol);
    ~WaylandPasteboard() override;

    qint64 changeCount() const override { return m_changeCount; }
    std::optional<QString> string() const override { return m_text; }
    bool isSecret() const override { return m_secret; }
    void clearContents() override;
    void setString(const QString &text) override;
    // Every change, our own writes included (once the compositor has taken them), with its text.
    std::unique_ptr<QObject> watchChanges(ChangeHandler changed) override;

    // The largest text read from another program; a larger one counts as no text.
    static constexpr qint64 maxTextBytes = 64 * 1024 * 1024;

private:
    struct Offer
    {
        wl_proxy *offer = nullptr;
        QStringList mimeTypes;
    };
    class Read;

    struct Interfaces;
    WaylandPasteboard(wayland::Connection &connection, const Interfaces &interfaces, wl_proxy *manager);
    Offer *findOffer(wl_proxy *offer);
    void dropOffer(wl_proxy *offer);
    void selectionChanged(wl_proxy *offer);
    void startRead(wl_proxy *offer, const QString &mimeType, QByteArray *into);
    void readFinished();
    void takeContents(std::optional<QString> text, bool secret);
    void offerOwnSource(const QByteArray &text);
    void dropSource();

    static void onDataOffer(void *data, wl_proxy *device, wl_proxy *offer);
    static void onSelection(void *data, wl_proxy *, wl_proxy *offer);
    static void onFinished(void *data, wl_proxy *);
    static void onPrimarySelection(void *data, wl_proxy *, wl_proxy *offer);
    static void onOfferMime(void *data, wl_proxy *offer, const char *mimeType);
    static void onSend(void *data, wl_proxy *source, const char *mimeType, qint32 fd);
    static void onCancelled(void *data, wl_proxy *source);

    wayland::Connection &m_connection;
    const Interfaces &m_interfaces;
    wl_proxy *m_manager;
    wl_proxy *m_device = nullptr;
    std::vector<Offer> m_offers;
    wl_proxy *m_source = nullptr;
    QByteArray m_sourceText;

    // The selection being read: its reads and what they brought so far.
    std::vector<std::unique_ptr<Read>> m_reads;
    QByteArray m_readText;
    QByteArray m_readHint;
    quint64 m_generation = 0; // of the selection being read; a newer one ends the older reads

    qint64 m_changeCount = 0;
    std::optional<QString> m_text;
    bool m_secret = false;
    ChangeHandler m_changed;
};

} // namespace kestrova
