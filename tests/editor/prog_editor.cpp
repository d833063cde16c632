// Shows the snippet editor over the library in KESTROVA_DATA_DIR, for end-to-end tests.
//   prog_editor --seed "A F+ B C G D"   writes that library first (see LibraryFixture's words)
//   prog_editor --print                 prints the stored titles in order and exits
// While the window is open, every rebuild of the list prints "window ID" (its X window), one
// line per row, "row NAME X Y WIDTH HEIGHT" in the window's coordinates (blanks in the name
// as '_'), then "rows done". A new selection prints "selected TITLE" ("selected none"), and the
// keyboard focus moving prints "focus search|list|title|content|other".
#include "editor/EditorWindow.h"
#include "editor/DraggingCell.h"
#include "editor/SnippetDetailView.h"
#include "editor/SnippetListView.h"
#include "model/DisplayName.h"
#include "model/PersistenceController.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QUuid>

#include <cstdio>

using namespace kestrova;

namespace {

void seed(ObjectContext &context, const QString &words)
{
    const QStringList list = words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype k = 0; k < list.size(); ++k) {
        QString word = list[k];
        const bool open = word.endsWith(QLatin1Char('+'));
        word.remove(QLatin1Char('+'));
        const SnippetPtr record = context.insertSnippet();
        record->setId(QUuid::createUuid());
        record->setTitle(word);
        record->setContent(word + QStringLiteral(" text"));
        record->setIsFolder(word.size() == 1 && QStringLiteral("FGH").contains(word));
        record->setExpanded(open);
        record->setOrder(int(k));
    }
}

void printRows(SnippetListView &list)
{
    QAbstractItemModel *items = list.model();
    std::printf("window %llu\n", static_cast<unsigned long long>(list.window()->winId()));
    const auto print = [&](const QModelIndex &index) {
        const QRect rect = list.visualRect(index);
        const QPoint origin = list.viewport()->mapTo(list.window(), rect.topLeft());
        std::printf("row %s %d %d %d %d\n", qPrintable(index.data().toString().simplified().replace(' ', '_')),
                    origin.x(), origin.y(), rect.width(), rect.height());
    };
    for (int top = 0; top < items->rowCount(); ++top) {
        const QModelIndex index = items->index(top, 0);
        print(index);
        if (list.isExpanded(index))
            for (int child = 0; child < items->rowCount(index); ++child)
                print(items->index(child, 0, index));
    }
    std::printf("rows done\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    PersistenceController store(qEnvironmentVariable("KESTROVA_DATA_DIR"), stderr);
    ObjectContext &context = store.viewContext();

    if (arguments.value(1) == QLatin1String("--print")) {
        QStringList titles;
        for (const SnippetPtr &record : context.fetchSnippets().valueOr({}))
            titles << QStringLiteral("%1:%2").arg(record->title().value_or(QString())).arg(record->orderValue());
        std::printf("%s\n", qPrintable(titles.join(QLatin1Char(' '))));
        return 0;
    }
    if (arguments.value(1) == QLatin1String("--seed")) {
        seed(context, arguments.value(2));
        if (const SaveError error = context.save()) {
            std::fprintf(stderr, "seed failed: %s\n", qPrintable(error->message));
            return 1;
        }
    }

    DraggingCell dragging;
    EditorWindow view(context, dragging);
    view.setWindowTitle(QStringLiteral("Kestrova"));
    view.resize(700, 500);
    view.move(100, 100);
    QObject::connect(&view.model(), &EditorWindowModel::snipsChanged, &view, [&] {
        QTimer::singleShot(0, &view, [&] { printRows(*view.list()); }); // after the view has laid out
    });
    QObject::connect(&view.model(), &EditorWindowModel::selectionChanged, &view, [&] {
        const SnippetPtr selected = view.model().selectedRecord();
        std::printf("selected %s\n", selected ? qPrintable(selected->title().value_or(QString())) : "none");
        std::fflush(stdout);
    });
    QObject::connect(&application, &QApplication::focusChanged, &view, [&](QWidget *, QWidget *now) {
        SnippetDetailView *detail = view.detail();
        const char *name = now == view.searchField()                             ? "search"
                           : now == view.list()                                  ? "list"
                           : detail && now == detail->titleField()               ? "title"
                           : detail && now && now == detail->contentField()      ? "content"
                                                                                 : "other";
        std::printf("focus %s\n", name);
        std::fflush(stdout);
    });
    view.show();
    return QApplication::exec();
}
