// Edits a real library and exports it to a folder target through the real mirror until it is
// killed: save N inserts snippet "N", sets the "counter" snippet's content to N and, when N is
// a multiple of 3, deletes snippet N - 5; then one mirror cycle runs. It prints "saved N"
// after save N returned success and "exported N" after a cycle that followed it succeeded.
// Segments are tiny, so that lines seal segments and snapshots compact them all the time.
//   prog_syncexporter DATA_DIR TARGET_DIR          edit and export until killed
//   prog_syncexporter DATA_DIR TARGET_DIR --finish export what is left, print "exported N", exit
#include "model/ObjectContext.h"
#include "model/PersistenceController.h"
#include "model/sync/ContainerMirror.h"
#include "model/sync/FolderTransport.h"
#include "model/sync/SqliteSyncStateStore.h"
#include "model/sync/StoreLocalReplica.h"

#include <QCoreApplication>
#include <QHash>

#include <cstdio>

#include <unistd.h>

using namespace kestrova;
using namespace kestrova::sync;

namespace {

bool say(const char *what, qint64 number)
{
    char line[48];
    const int length = std::snprintf(line, sizeof line, "%s %lld\n", what, static_cast<long long>(number));
    return ::write(STDOUT_FILENO, line, size_t(length)) == length;
}

bool exported(ContainerMirror &mirror)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        const ContainerMirror::Report report = mirror.runCycle();
        if (!report.ok) {
            std::printf("error %s\n", qPrintable(report.error));
            std::fflush(stdout);
            return false;
        }
        if (!report.retry)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc < 3)
        return 2;
    const bool finish = argc > 3 && qstrcmp(argv[3], "--finish") == 0;
    PersistenceController controller(QString::fromLocal8Bit(argv[1]));
    controller.setDeviceIdentifier(QStringLiteral("0A1B2C3D-0000-4000-8000-0000000000EE"));
    StoreLocalReplica local(controller, Entity::Snippet);
    auto connection = local.connection();
    if (!connection)
        return 2;
    SqliteSyncStateStore stateStore(*connection.value());
    FolderTransport target(QString::fromLocal8Bit(argv[2]));
    ContainerMirror mirror(Entity::Snippet, local, stateStore, target, QStringLiteral("crash exporter"));
    mirror.setLimits({2048, 4});

    ObjectContext &context = controller.viewContext();
    auto snippets = context.fetchSnippets();
    if (!snippets)
        return 2;
    SnippetPtr counter;
    QHash<qint64, SnippetPtr> byNumber;
    for (const SnippetPtr &snippet : snippets.value()) {
        if (snippet->title() == QStringLiteral("counter"))
            counter = snippet;
        else
            byNumber.insert(snippet->title().value_or(QString()).toLongLong(), snippet);
    }
    if (!counter) {
        counter = context.insertSnippet();
        counter->setId(QUuid::createUuid());
        counter->setTitle(QStringLiteral("counter"));
        counter->setContent(QStringLiteral("0"));
    }
    qint64 number = counter->content().value_or(QString()).toLongLong();
    if (finish)
        return exported(mirror) && say("exported", number) ? 0 : 3;

    for (++number;; ++number) {
        SnippetPtr snippet = context.insertSnippet();
        snippet->setId(QUuid::createUuid());
        snippet->setTitle(QString::number(number));
        snippet->setContent(QStringLiteral("content %1").arg(number));
        snippet->setOrder(int(number));
        byNumber.insert(number, snippet);
        counter->setContent(QString::number(number));
        if (number % 3 == 0) {
            if (SnippetPtr old = byNumber.take(number - 5))
                context.remove(old);
        }
        if (auto error = context.save()) {
            std::printf("error %s\n", qPrintable(error->message));
            return 3;
        }
        if (!say("saved", number) || !exported(mirror) || !say("exported", number))
            return 4;
    }
}
