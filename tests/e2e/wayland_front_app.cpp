// A Wayland-native front application for the paste tests: a text box that rewrites OUT with its
// whole text after every change, and OUT.held with the keys it sees held down (empty once every
// key it saw go down came up again). F12 clears the text. With KESTROVA_FRONT_STAMPS set, every
// change also appends "MONOTONIC_SECONDS LENGTH" to that file (the latency benchmark reads it).
//
// usage: wayland_front_app OUT
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QSet>

#include <ctime>

namespace {

void writeFile(const QString &path, const QByteArray &contents)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(contents);
        file.commit();
    }
}

double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

class FrontEdit : public QPlainTextEdit
{
public:
    explicit FrontEdit(QString out)
        : m_out(std::move(out))
        , m_stamps(qEnvironmentVariable("KESTROVA_FRONT_STAMPS"))
    {
        connect(this, &QPlainTextEdit::textChanged, this, &FrontEdit::save);
        save();
        saveHeld();
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!event->isAutoRepeat()) {
            m_held.insert(event->key());
            saveHeld();
        }
        if (event->key() == Qt::Key_F12) {
            clear();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

    void keyReleaseEvent(QKeyEvent *event) override
    {
        if (!event->isAutoRepeat()) {
            m_held.remove(event->key());
            saveHeld();
        }
        QPlainTextEdit::keyReleaseEvent(event);
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        // Keys that go down elsewhere and come up here are not ours to count.
        m_held.clear();
        saveHeld();
        QPlainTextEdit::focusOutEvent(event);
    }

private:
    void save()
    {
        const QByteArray text = toPlainText().toUtf8();
        writeFile(m_out, text);
        if (m_stamps.isEmpty())
            return;
        QFile stamps(m_stamps);
        if (stamps.open(QIODevice::Append))
            stamps.write(QByteArray::number(monotonicSeconds(), 'f', 6) + ' ' + QByteArray::number(text.size()) + '\n');
    }

    void saveHeld()
    {
        QByteArray held;
        for (int key : std::as_const(m_held))
            held += QKeySequence(key).toString().toUtf8() + ' ';
        writeFile(m_out + QStringLiteral(".held"), held.trimmed());
    }

    QString m_out;
    QString m_stamps;
    QSet<int> m_held;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrova-front"));
    if (argc < 2)
        return 2;
    FrontEdit edit(QString::fromLocal8Bit(argv[1]));
    edit.setWindowTitle(QStringLiteral("kestrova-front"));
    edit.resize(500, 300);
    edit.show();
    return QApplication::exec();
}
