#include "model/PersistenceController.h"

#include "model/StoreFile.h"
#include "model/StoreLocation.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QMetaObject>
#include <QThread>

#include <cstdio>

namespace kestrova {

PersistenceController &PersistenceController::shared()
{
    // Never destroyed: the stores live as long as the process.
    static PersistenceController *instance = new PersistenceController(storeDirectory());
    return *instance;
}

namespace {

// Tests set this computer's clock off with KESTROVA_CLOCK_OFFSET_MS (milliseconds, negative for a
// slow clock), as a wrongly set clock is; users never need to.
HybridLogicalClock::WallClock wallClock()
{
    const qint64 offset = qEnvironmentVariable("KESTROVA_CLOCK_OFFSET_MS").toLongLong();
    if (offset == 0)
        return {};
    return [offset] { return QDateTime::currentMSecsSinceEpoch() + offset; };
}

} // namespace

PersistenceController::PersistenceController(const QString &directory, std::FILE *out)
    : m_directory(directory)
    , m_clock(wallClock())
{
    m_viewContext.reset(new ObjectContext(*this));
    if (auto *application = QCoreApplication::instance(); application && QThread::currentThread() != application->thread()) {
        moveToThread(application->thread());
        m_viewContext->moveToThread(application->thread());
    }
    m_pool.setMaxThreadCount(1); // tasks run one after another, in the order they were given
    loadStores(out);
}

PersistenceController::~PersistenceController()
{
    m_pool.waitForDone();
}

void PersistenceController::loadStores(std::FILE *out)
{
    for (const StoreDescription &store : stores) {
        const auto index = std::size_t(store.entity);
        const auto say = [out](const QString &line) {
            std::fprintf(out, "%s\n", QString(line).replace(QLatin1Char('\n'), QLatin1Char(' ')).toLocal8Bit().constData());
            std::fflush(out);
        };
        auto prepared = m_directory.isEmpty() || !QDir(m_directory).exists()
                            ? Result<StoreFile::Access>(StoreError{QStringLiteral("%1: the data directory “%2” is not available")
                                                                       .arg(storePath(store.entity), m_directory)})
                            : StoreFile::prepare(storePath(store.entity), store.entity);
        if (!prepared) {
            StoreError error{QStringLiteral("Failed to load the %1 store: %2")
                                 .arg(QLatin1StringView(store.configuration), prepared.error().message)};
            m_loadErrors[index] = error;
            say(error.message);
            continue;
        }
        m_access[index] = prepared.value();
        if (m_access[index].readOnly)
            say(readOnly(store.entity)->message);
        if (auto storeFile = openStore(store.entity)) {
            if (auto clock = storeFile.value()->lastClock())
                m_clock.observe(clock.value());
        }
    }
}

std::optional<StoreError> PersistenceController::readOnly(Entity entity) const
{
    const StoreFile::Access &access = m_access[std::size_t(entity)];
    if (!access.readOnly)
        return std::nullopt;
    for (const StoreDescription &store : stores) {
        if (store.entity == entity)
            return StoreError{QStringLiteral("The %1 store %2 %3: it is shown, but changes to it cannot be saved.")
                                  .arg(QLatin1StringView(store.configuration), storePath(entity), access.why)};
    }
    return std::nullopt;
}

Result<std::unique_ptr<StoreFile>> PersistenceController::openStore(Entity entity) const
{
    return StoreFile::open(storePath(entity), entity, m_access[std::size_t(entity)]);
}

QString PersistenceController::storePath(Entity entity) const
{
    for (const StoreDescription &store : stores) {
        if (store.entity == entity)
            return m_directory + QLatin1Char('/') + QLatin1StringView(store.name) + QStringLiteral(".sqlite");
    }
    return {};
}

std::optional<StoreError> PersistenceController::loadError(Entity entity) const
{
    return m_loadErrors[std::size_t(entity)];
}

void PersistenceController::setDeviceIdentifier(const QString &device)
{
    QMutexLocker lock(&m_deviceMutex);
    m_device = device;
}

QString PersistenceController::deviceIdentifier() const
{
    QMutexLocker lock(&m_deviceMutex);
    return m_device;
}

void PersistenceController::performBackgroundTask(std::function<void(ObjectContext &)> task)
{
    m_pool.start([this, task = std::move(task)] {
        ObjectContext context(*this);
        task(context);
    });
}

void PersistenceController::waitForBackgroundTasks()
{
    m_pool.waitForDone();
}

std::unique_ptr<ObjectContext> PersistenceController::newBackgroundContext()
{
    return std::unique_ptr<ObjectContext>(new ObjectContext(*this));
}

void PersistenceController::contextDidSave(ObjectContext &context, const ChangeSet &changes)
{
    if (changes.isEmpty())
        return;
    ObjectContext *view = m_viewContext.get();
    QMetaObject::invokeMethod(
        view,
        [this, view, changes, fromView = &context == view] {
            if (!fromView)
                view->merge(changes);
            for (Entity entity : allEntities) {
                if (changes.touches(entity))
                    emit storeDidSave(entity);
            }
        },
        Qt::QueuedConnection);
}

} // namespace kestrova
