#include "model/ObjectContext.h"
#include "model/PersistenceController.h"
#include "model/Sqlite.h"
#include "model/StoreLocation.h"
#include "model/SaveAssertions.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrova;

namespace {

QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "missing";
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

int mode(const QString &path)
{
    struct stat info{};
    ::stat(QFile::encodeName(path).constData(), &info);
    return int(info.st_mode & 07777);
}

// What PersistenceController printed, read back from a temporary file.
class CapturedOutput
{
public:
    CapturedOutput() : m_file(std::tmpfile()) {}
    ~CapturedOutput() { std::fclose(m_file); }
    std::FILE *file() const { return m_file; }
    QString text() const
    {
        std::fflush(m_file);
        std::rewind(m_file);
        QByteArray bytes;
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, m_file))
            bytes.append(buffer, qsizetype(n));
        return QString::fromLocal8Bit(bytes);
    }

private:
    std::FILE *m_file;
};

// Writes a store with one snippet and one clip, then closes it (the log is folded into the file).
void writeStore(const QString &directory)
{
    PersistenceController controller(directory);
    ObjectContext &context = controller.viewContext();
    context.insertSnippet()->setTitle(QStringLiteral("kept"));
    context.insertClip()->setContent(QStringLiteral("kept"));
    QVERIFY(!context.save());
}

void runSql(const QString &path, const char *sql)
{
    if (!QFileInfo::exists(path))
        QFile(path).open(QIODevice::WriteOnly);
    auto connection = sqlite::Connection::open(path, sqlite::Connection::Mode::ReadWrite);
    QVERIFY(connection.ok());
    QVERIFY(!connection.value()->exec(sql));
}

// Sets or clears the file system's immutable flag: the one "read-only" even root respects.
bool setImmutable(const QString &path, bool immutable)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

} // namespace

class StoreFailuresTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void damagedStoreIsKeptAndTheOtherWorks_data();
    void damagedStoreIsKeptAndTheOtherWorks();
    void recoverScriptSalvagesADamagedStore();
    void fullDiskFailsTheSaveAndKeepsMemory();
    void readOnlyStoreFailsTheSaveAndKeepsMemory();
    void storeFilesThatAreNoFilesAreRefused_data();
    void storeFilesThatAreNoFilesAreRefused();
    void storeThatCannotBeWrittenIsReadAndSaysSo_data();
    void storeThatCannotBeWrittenIsReadAndSaysSo();
    void filesAreOwnerOnly();
    void locationRule();
    void sharedInstanceIsCreatedOnce();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void StoreFailuresTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>(test::testRoot() + QStringLiteral("/failures-XXXXXX"));
}

void StoreFailuresTest::damagedStoreIsKeptAndTheOtherWorks_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("store");
    for (const char *store : {"snippets", "clips"}) {
        for (const char *damage : {"garbage", "short text", "overwritten page", "truncated", "newer schema",
                                   "foreign database"})
            QTest::addRow("%s, %s", store, damage) << QString::fromLatin1(damage) << QString::fromLatin1(store);
    }
}

void StoreFailuresTest::damagedStoreIsKeptAndTheOtherWorks()
{
    QFETCH(QString, damage);
    QFETCH(QString, store);
    const QString path = m_dir->filePath(store + QStringLiteral(".sqlite"));
    const Entity damaged = store == QLatin1StringView("clips") ? Entity::Clip : Entity::Snippet;
    const Entity healthy = damaged == Entity::Clip ? Entity::Snippet : Entity::Clip;

    if (damage == QLatin1StringView("garbage") || damage == QLatin1StringView("short text")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damage == QLatin1StringView("garbage") ? QByteArray(8192, '\xA5') : QByteArray("not a store\n"));
    } else if (damage == QLatin1StringView("foreign database")) {
        runSql(path, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('theirs')");
    } else {
        {
            PersistenceController controller(m_dir->path());
            ObjectContext &context = controller.viewContext();
            for (int i = 0; i < 300; ++i) {
                context.insertSnippet()->setContent(QString(200, QLatin1Char('s')));
                context.insertClip()->setContent(QString(200, QLatin1Char('c')));
            }
            VERIFY_SAVED(context.save());
        }
        if (damage == QLatin1StringView("newer schema")) {
            runSql(path, "PRAGMA user_version = 99");
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (damage == QLatin1StringView("truncated")) {
                QVERIFY(file.resize(file.size() / 2));
            } else {
                file.seek(4096); // the second page's header: its b-tree no longer reads
                file.write(QByteArray(64, '\x5A'));
            }
        }
    }
    const QByteArray before = digest(path);

    CapturedOutput output;
    {
        PersistenceController controller(m_dir->path(), output.file());
        QVERIFY(controller.loadError(damaged).has_value());
        QVERIFY(!controller.loadError(healthy).has_value());
        ObjectContext &context = controller.viewContext();
        QVERIFY(!context.fetch(damaged).ok());
        QVERIFY(context.fetch(healthy).ok());

        context.insert(healthy);
        VERIFY_SAVED(context.save());
        auto lost = context.insert(damaged);
        const SaveError error = context.save();
        QVERIFY(error.has_value());
        QVERIFY(lost->isInserted()); // still in memory for the caller to keep or drop
        context.remove(lost);
        VERIFY_SAVED(context.save()); // the healthy store goes on working
    }
    const QStringList lines = output.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(path), qPrintable(lines.first()));
    QCOMPARE(digest(path), before);
}

void StoreFailuresTest::recoverScriptSalvagesADamagedStore()
{
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        QSKIP("needs the sqlite3 command");
    {
        PersistenceController controller(m_dir->path());
        for (int i = 0; i < 2000; ++i)
            controller.viewContext().insertSnippet()->setContent(QStringLiteral("snippet %1").arg(i));
        VERIFY_SAVED(controller.viewContext().save());
    }
    const QString damaged = m_dir->filePath(QStringLiteral("snippets.sqlite"));
    {
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(file.size() / 2 / 4096 * 4096); // a page in the middle: its records are lost
        file.write(QByteArray(64, '\x5A'));
    }
    const QByteArray before = digest(damaged);
    QVERIFY(PersistenceController(m_dir->path(), std::tmpfile()).loadError(Entity::Snippet).has_value());

    QTemporaryDir recovered(test::testRoot() + QStringLiteral("/recovered-XXXXXX"));
    QProcess script;
    script.start(QDir::cleanPath(test::fixture(QStringLiteral("../../scripts/recover-store"))),
                 {damaged, recovered.filePath(QStringLiteral("snippets.sqlite"))});
    QVERIFY(script.waitForFinished(60000));
    QVERIFY2(script.exitCode() == 0, script.readAllStandardError().constData());
    QCOMPARE(digest(damaged), before);

    PersistenceController controller(recovered.path());
    QVERIFY(!controller.loadError(Entity::Snippet).has_value());
    const auto count = controller.viewContext().count(Entity::Snippet).value();
    QVERIFY2(count > 1800 && count <= 2000, qPrintable(QString::number(count)));
    VERIFY_SAVED((controller.viewContext().insertSnippet(), controller.viewContext().save()));
}

void StoreFailuresTest::fullDiskFailsTheSaveAndKeepsMemory()
{
    writeStore(m_dir->path());
    PersistenceController controller(m_dir->path());
    ObjectContext &context = controller.viewContext();
    auto existing = context.fetchSnippets().value().first();
    existing->setTitle(QStringLiteral("renamed"));
    auto added = context.insertSnippet();
    added->setContent(QString(1 << 20, QLatin1Char('x')));

    // A file-size limit makes every write fail as on a full disk, even for root.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tiny = saved;
    tiny.rlim_cur = 1;
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    const SaveError error = context.save();
    ::setrlimit(RLIMIT_FSIZE, &saved);

    QVERIFY(error.has_value());
    QVERIFY(added->isInserted());
    QVERIFY(existing->hasChanged(SnippetAttribute::title));
    QCOMPARE(existing->title(), std::optional(QStringLiteral("renamed")));
    {
        PersistenceController other(m_dir->path());
        const auto stored = other.viewContext().fetchSnippets().value();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first()->title(), std::optional(QStringLiteral("kept")));
    }
    VERIFY_SAVED(context.save()); // with room again, the same changes go through
    PersistenceController other(m_dir->path());
    QCOMPARE(other.viewContext().count(Entity::Snippet).value(), 2);
}

void StoreFailuresTest::readOnlyStoreFailsTheSaveAndKeepsMemory()
{
    writeStore(m_dir->path());
    PersistenceController controller(m_dir->path());
    ObjectContext &context = controller.viewContext();
    auto clip = context.fetchClips().value().first();
    const QStringList files{m_dir->filePath(QStringLiteral("clips.sqlite")),
                            m_dir->filePath(QStringLiteral("clips.sqlite-wal")), m_dir->path()};
    for (const QString &file : files) {
        if (!setImmutable(file, true)) {
            for (const QString &undo : files)
                setImmutable(undo, false);
            QSKIP("this file system has no immutable flag");
        }
    }
    clip->setPosition(9);
    const SaveError error = context.save();
    for (const QString &file : files)
        setImmutable(file, false);
    QVERIFY(error.has_value());
    QCOMPARE(clip->position(), qint16(9));
    QVERIFY(clip->hasChanges());
    VERIFY_SAVED(context.save());
}

void StoreFailuresTest::storeFilesThatAreNoFilesAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("file");
    for (const char *kind : {"pipe", "device", "folder"}) {
        for (const char *file : {"snippets.sqlite", "snippets.sqlite-wal"})
            QTest::addRow("%s as %s", kind, file) << QString::fromLatin1(kind) << QString::fromLatin1(file);
    }
}

// Opening a pipe would wait for a writer forever: each is refused before it is opened.
void StoreFailuresTest::storeFilesThatAreNoFilesAreRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, file);
    if (file.endsWith(QLatin1String("-wal")))
        writeStore(m_dir->path());
    const QByteArray path = QFile::encodeName(m_dir->filePath(file));
    if (kind == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    else if (kind == QLatin1String("device"))
        QCOMPARE(::symlink("/dev/zero", path.constData()), 0);
    else
        QVERIFY(QDir().mkdir(m_dir->filePath(file)));

    CapturedOutput output;
    PersistenceController controller(m_dir->path(), output.file());
    const auto error = controller.loadError(Entity::Snippet);
    QVERIFY(error.has_value());
    QVERIFY2(error->message.contains(QStringLiteral("is not a regular file")), qPrintable(error->message));
    QVERIFY(!controller.loadError(Entity::Clip).has_value());
    QVERIFY(controller.viewContext().fetchClips().ok());
}

void StoreFailuresTest::storeThatCannotBeWrittenIsReadAndSaysSo_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("notice");
    QTest::newRow("full disk") << "full disk" << "cannot be written";
    QTest::newRow("read-only files and folder") << "read-only" << "is read-only";
}

// Listing works with no room to write, even with no room for the log's shared memory; the
// store says so when it loads, and a save fails saying the same.
void StoreFailuresTest::storeThatCannotBeWrittenIsReadAndSaysSo()
{
    QFETCH(QString, cause);
    QFETCH(QString, notice);
    writeStore(m_dir->path());
    const QString path = m_dir->filePath(QStringLiteral("snippets.sqlite"));
    const QStringList files{path, m_dir->filePath(QStringLiteral("clips.sqlite")), m_dir->path()};
    const QByteArray before = digest(path);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    const auto undo = qScopeGuard([&] {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        for (const QString &file : files)
            setImmutable(file, false);
    });
    if (cause == QLatin1String("full disk")) {
        // A file-size limit makes every write fail as on a full disk, even for root.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = saved;
        tiny.rlim_cur = 1;
        ::setrlimit(RLIMIT_FSIZE, &tiny);
    } else {
        for (const QString &file : files) {
            if (!setImmutable(file, true))
                QSKIP("this file system has no immutable flag");
        }
    }

    char printed[4096] = {}; // in memory: the file-size limit holds for a temporary file too
    std::FILE *output = ::fmemopen(printed, sizeof printed - 1, "w");
    PersistenceController controller(m_dir->path(), output);
    std::fclose(output);
    QVERIFY(!controller.loadError(Entity::Snippet).has_value());
    ObjectContext &context = controller.viewContext();
    const auto stored = context.fetchSnippets();
    QVERIFY(stored.ok());
    QCOMPARE(stored.value().size(), 1);
    QCOMPARE(stored.value().first()->title(), std::optional(QStringLiteral("kept")));
    const QStringList lines = QString::fromLocal8Bit(printed).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2); // both stores
    QVERIFY2(lines.last().contains(path) && lines.last().contains(notice), qPrintable(lines.last()));

    context.insertSnippet()->setTitle(QStringLiteral("lost"));
    const SaveError error = context.save();
    QVERIFY(error.has_value());
    QVERIFY2(error->message.contains(notice), qPrintable(error->message));
    QCOMPARE(digest(path), before);
}

void StoreFailuresTest::filesAreOwnerOnly()
{
    const QString directory = m_dir->filePath(QStringLiteral("fresh"));
    QVERIFY(ensureOwnerOnlyDirectory(directory));
    QCOMPARE(mode(directory), 0700);
    writeStore(directory);
    for (const char *name : {"clips.sqlite", "snippets.sqlite"})
        QCOMPARE(mode(directory + QLatin1Char('/') + QLatin1StringView(name)), 0600);
}

void StoreFailuresTest::locationRule()
{
    const QByteArray savedOverride = qgetenv("KESTROVA_DATA_DIR");
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("KESTROVA_DATA_DIR", savedOverride);
        qputenv("XDG_DATA_HOME", savedDataHome);
    });

    const QString override = m_dir->filePath(QStringLiteral("override"));
    qputenv("KESTROVA_DATA_DIR", QFile::encodeName(override));
    QCOMPARE(storeDirectory(), override);
    QCOMPARE(mode(override), 0700);

    qunsetenv("KESTROVA_DATA_DIR");
    const QString dataHome = m_dir->filePath(QStringLiteral("xdg"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    const QString group = dataHome + QStringLiteral("/group.KestrovaA.data");
    QCOMPARE(storeDirectory(), group);
    QCOMPARE(mode(group), 0700);

    // When the group directory cannot be made (a file stands in its place), the fallback is used.
    const QString blocked = m_dir->filePath(QStringLiteral("blocked"));
    QVERIFY(QDir().mkpath(blocked));
    QFile(blocked + QStringLiteral("/group.KestrovaA.data")).open(QIODevice::WriteOnly);
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocked));
    const QString fallback = storeDirectory();
    QCOMPARE(fallback, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    QVERIFY(QFileInfo(fallback).isDir());
    QCOMPARE(mode(fallback), 0700);
}

void StoreFailuresTest::sharedInstanceIsCreatedOnce()
{
    std::vector<std::thread> threads;
    std::array<PersistenceController *, 8> seen{};
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &PersistenceController::shared(); });
    for (auto &thread : threads)
        thread.join();
    for (PersistenceController *instance : seen)
        QCOMPARE(instance, &PersistenceController::shared());
    QCOMPARE(PersistenceController::shared().viewContext().thread(), QThread::currentThread());
    QCOMPARE(PersistenceController::shared().directory(), qEnvironmentVariable("KESTROVA_DATA_DIR"));
}

QTEST_GUILESS_MAIN(StoreFailuresTest)
#include "tst_StoreFailures.moc"
