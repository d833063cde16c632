#pragma once

#include "model/ChangeSet.h"
#include "model/Entity.h"
#include "model/HybridLogicalClock.h"
#include "model/ObjectContext.h"
#include "model/StoreError.h"
#include "model/StoreFile.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace kestrova {

// The program's one persistent container: the two store files of its directory — "clips.sqlite"
// (configuration "Clips", entity Clip) and "snippets.sqlite" (configuration "Snippets", entity
// Snippet) — the view context, and background tasks.
//
// A store that fails to load (damaged, not ours, newer schema, unreadable, cannot be created) is
// printed as one line on standard output and never written to; the other store works normally,
// and fetches and saves that touch the failed one return an error. A store that can be read but
// not written (read-only, a full disk) is printed as one line too, and read; saves that touch
// it return an error that says so.
//
// What any other context saves is merged into the view context on the main thread (see
// ObjectContext::merge), and storeDidSave() is emitted there.
class PersistenceController : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *modelName = "Kestrova";

    struct StoreDescription
    {
        const char *name;          // file name without ".sqlite"
        const char *configuration;
        Entity entity;
    };
    // In the order the stores are loaded: the history store first.
    static constexpr std::array<StoreDescription, 2> stores{{
        {"clips", "Clips", Entity::Clip},
        {"snippets", "Snippets", Entity::Snippet},
    }};

    // The process's one instance over storeDirectory(), created on the first call, exactly
    // once even when first asked for from several threads at once.
    static PersistenceController &shared();

    // An instance over an explicit directory (tests, tools). `out` receives the load-failure lines.
    explicit PersistenceController(const QString &directory, std::FILE *out = stdout);
    ~PersistenceController() override;

    // The main thread's context, shared by every window.
    ObjectContext &viewContext() { return *m_viewContext; }

    // Runs `task` on a worker thread with a fresh private context on its own connections; what
    // it saves is merged into the view context. The context is destroyed when the task returns.
    // Tasks run one at a time, in the order they were given.
    void performBackgroundTask(std::function<void(ObjectContext &)> task);
    // Blocks until every background task has returned (their merges still arrive through the
    // main thread's event loop).
    void waitForBackgroundTasks();
    // A private context for a long-lived worker, used only on the calling thread.
    std::unique_ptr<ObjectContext> newBackgroundContext();

    QString directory() const { return m_directory; }
    QString storePath(Entity entity) const;
    // Why the entity's store failed to load, or nothing when it is in use.
    std::optional<StoreError> loadError(Entity entity) const;
    // Why the entity's store can only be read (a notice for the user), or nothing when it can be
    // written too. Saves that touch it fail with this reason.
    std::optional<StoreError> readOnly(Entity entity) const;
    // A new connection to the entity's loaded store, for reading only when it can only be read.
    Result<std::unique_ptr<StoreFile>> openStore(Entity entity) const;

    // The device identifier written into the change history with every save (the "device"
    // preference); may be set after construction, before the first save.
    void setDeviceIdentifier(const QString &device);
    QString deviceIdentifier() const;
    HybridLogicalClock &clock() { return m_clock; }

signals:
    // On the main thread, after any context saved changes of the entity.
    void storeDidSave(kestrova::Entity entity);

private:
    friend class ObjectContext;

    void loadStores(std::FILE *out);
    void contextDidSave(ObjectContext &context, const ChangeSet &changes);

    QString m_directory;
    std::array<std::optional<StoreError>, 2> m_loadErrors;
    std::array<StoreFile::Access, 2> m_access;
    HybridLogicalClock m_clock;
    mutable QMutex m_deviceMutex;
    QString m_device;
    std::unique_ptr<ObjectContext> m_viewContext;
    QThreadPool m_pool;
};

} // namespace kestrova
