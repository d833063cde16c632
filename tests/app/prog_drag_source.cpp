// Another application for the end-to-end tests: a text box holding its first argument, all of it
// selected, that drags the selection when the mouse is pressed in it, as text boxes do: copy or
// move, and on a move it deletes what it dragged. Prints "window ID" once it is shown, and after
// each drag "dropped accepted|refused" and "text TEXT" (what the box still holds).
#include <QApplication>
#include <QDrag>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>

#include <cstdio>

namespace {

class DragSource : public QLineEdit
{
public:
    explicit DragSource(const QString &text)
        : QLineEdit(text)
    {
        setWindowTitle(QStringLiteral("Drag source"));
        resize(160, 120);
        selectAll();
    }

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        const int start = selectionStart();
        const qsizetype length = selectedText().size();
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        mime->setText(selectedText());
        drag->setMimeData(mime);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction);
        if (action == Qt::MoveAction)
            setText(text().remove(start, length));
        std::printf("dropped %s\ntext %s\n", action == Qt::IgnoreAction ? "refused" : "accepted", qPrintable(text()));
        std::fflush(stdout);
        selectAll();
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    DragSource source(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("dragged text"));
    source.move(20, 500);
    source.show();
    std::printf("window %llu\n", static_cast<unsigned long long>(source.winId()));
    std::fflush(stdout);
    return QApplication::exec();
}
