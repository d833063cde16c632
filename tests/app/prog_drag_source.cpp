// Another application for the end-to-end tests: a small window that starts a drag of plain text
// (its first argument) when the mouse is pressed in it. Prints "window ID" once it is shown.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>

namespace {

class DragSource : public QWidget
{
public:
    explicit DragSource(QString text)
        : m_text(std::move(text))
    {
        setWindowTitle(QStringLiteral("Drag source"));
        resize(160, 120);
    }

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        mime->setText(m_text);
        drag->setMimeData(mime);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction);
        std::printf("dropped %s\n", action == Qt::IgnoreAction ? "refused" : "accepted");
        std::fflush(stdout);
    }

private:
    QString m_text;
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
