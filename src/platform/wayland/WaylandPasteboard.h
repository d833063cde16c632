#pragma once

#include "platform/Pasteboard.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

struct zwlr_data_control_manager_v1;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_offer_v1;
struct zwlr_data_control_source_v1;

namespace kestrova {

namespace wayland {
class Connection;
}

// The clipboard through the compositor's data control protocol (wlroots compositors, KDE): it
// hears every copy, Wayland-native ones included, and reads it without a window of ours having
// the focus. Each new selection is read whole (with the password manager's secret hint) before
// the change count moves and the change is told; our own writes are served from here.
class WaylandPasteboard : public QObject, public Pasteboard
{
    Q_OBJECT
public:
    // Null when the compositor offers no data control.
    static std::unique_ptr<WaylandPasteboard> create(wayland::Connection &connection);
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
        zwlr_data_control_offer_v1 *offer = nullptr;
        QStringList mimeTypes;
    };
    class Read;

    WaylandPasteboard(wayland::Connection &connection, zwlr_data_control_manager_v1 *manager);
    Offer *findOffer(zwlr_data_control_offer_v1 *offer);
    void dropOffer(zwlr_data_control_offer_v1 *offer);
    void selectionChanged(zwlr_data_control_offer_v1 *offer);
    void startRead(zwlr_data_control_offer_v1 *offer, const QString &mimeType, QByteArray *into);
    void readFinished();
    void takeContents(std::optional<QString> text, bool secret);
    void offerOwnSource(const QByteArray &text);
    void dropSource();

    static void onDataOffer(void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer);
    static void onSelection(void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer);
    static void onFinished(void *data, zwlr_data_control_device_v1 *);
    static void onPrimarySelection(void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer);
    static void onOfferMime(void *data, zwlr_data_control_offer_v1 *offer, const char *mimeType);
    static void onSend(void *data, zwlr_data_control_source_v1 *source, const char *mimeType, qint32 fd);
    static void onCancelled(void *data, zwlr_data_control_source_v1 *source);

    wayland::Connection &m_connection;
    zwlr_data_control_manager_v1 *m_manager;
    zwlr_data_control_device_v1 *m_device = nullptr;
    std::vector<Offer> m_offers;
    zwlr_data_control_source_v1 *m_source = nullptr;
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
