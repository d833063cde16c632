// Saves to the stores in a loop until it is killed; prints "ok N" after save N returned success.
// Each save N inserts snippet "N" and clip "N", sets the "counter" snippet's content to N,
// renumbers the clips, and deletes clip N - 10.
#include "model/ObjectContext.h"
#include "model/PersistenceController.h"

#include <QCoreApplication>
#include <QHash>

#include <cstdio>

#include <unistd.h>

using namespace kestrova;

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc < 2)
        return 2;
    PersistenceController controller(QString::fromLocal8Bit(argv[1]));
    controller.setDeviceIdentifier(QStringLiteral("CRASH-SAVER"));
    ObjectContext &context = controller.viewContext();
    auto snippets = context.fetchSnippets();
    auto clips = context.fetchClips();
    if (!snippets || !clips)
        return 2;

    SnippetPtr counter;
    for (const SnippetPtr &snippet : snippets.value()) {
        if (snippet->title() == QStringLiteral("counter"))
            counter = snippet;
    }
    if (!counter) {
        counter = context.insertSnippet();
        counter->setTitle(QStringLiteral("counter"));
        counter->setContent(QStringLiteral("0"));
    }
    QHash<qint64, ClipPtr> clipByNumber;
    for (const ClipPtr &clip : clips.value())
        clipByNumber.insert(clip->content().value_or(QString()).toLongLong(), clip);

    for (qint64 number = counter->content().value_or(QString()).toLongLong() + 1;; ++number) {
        auto snippet = context.insertSnippet();
        snippet->setId(QUuid::createUuid());
        snippet->setTitle(QString::number(number));
        snippet->setContent(QString(int(number % 97) * 40, QLatin1Char('s')));
        snippet->setOrder(int(number % 30000));
        counter->setContent(QString::number(number));

        auto clip = context.insertClip();
        clip->setContent(QString::number(number));
        clip->setDevice(QStringLiteral("CRASH-SAVER"));
        clipByNumber.insert(number, clip);
        if (ClipPtr old = clipByNumber.take(number - 10))
            context.remove(old);
        for (auto it = clipByNumber.cbegin(); it != clipByNumber.cend(); ++it)
            it.value()->setPosition(int(number - it.key() + 1));

        if (auto error = context.save()) {
            std::printf("error %s\n", qPrintable(error->message));
            return 3;
        }
        char line[32];
        const int length = std::snprintf(line, sizeof line, "ok %lld\n", static_cast<long long>(number));
        if (::write(STDOUT_FILENO, line, size_t(length)) != length)
            return 4;
    }
}
