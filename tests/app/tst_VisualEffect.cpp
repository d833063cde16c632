#include "app/VisualEffect.h"
#include "platform/Compositor.h"

#include <QApplication>
#include <QImage>
#include <QTest>

using namespace kestrova;

// The background of the menu windows: an L of two parts (the rows and a list beside them), framed.
class TestVisualEffect : public QObject
{
    Q_OBJECT
private slots:
    void fillsEveryPixelItCovers_data()
    {
        QTest::addColumn<bool>("compositor");
        QTest::addColumn<int>("alpha");
        QTest::newRow("compositor running: see-through") << true << VisualEffect::translucentAlpha;
        QTest::newRow("no compositor: opaque, never black") << false << 255;
    }

    void fillsEveryPixelItCovers()
    {
        QFETCH(bool, compositor);
        QFETCH(int, alpha);
        MemoryCompositor desktop(compositor);
        VisualEffect background(desktop);
        background.resize(300, 200);
        background.setMask(QRegion(0, 0, 100, 200) + QRegion(100, 50, 200, 100));
        background.setFramed(true);

        const QImage image = render(background);
        QColor material = background.palette().color(QPalette::Window);
        QColor frame = background.palette().color(QPalette::Mid);
        material.setAlpha(alpha);
        frame.setAlpha(alpha);
        for (const QPoint inside : {QPoint(50, 100), QPoint(99, 100), QPoint(250, 100), QPoint(100, 51)})
            QVERIFY2(near(image.pixelColor(inside), material), qPrintable(image.pixelColor(inside).name(QColor::HexArgb)));
        // The frame runs along the outline of both parts, not between them.
        for (const QPoint edge : {QPoint(0, 0), QPoint(50, 199), QPoint(299, 100), QPoint(150, 50), QPoint(99, 20)})
            QVERIFY2(near(image.pixelColor(edge), frame), qPrintable(image.pixelColor(edge).name(QColor::HexArgb)));
        QCOMPARE(image.pixelColor(200, 20).alpha(), 0); // outside the mask
    }

    void repaintsAsTheCompositorComesAndGoes()
    {
        MemoryCompositor desktop(true);
        VisualEffect background(desktop);
        background.resize(100, 100);
        background.show();
        QVERIFY(QTest::qWaitForWindowExposed(&background));
        QCOMPARE(render(background).pixelColor(50, 50).alpha(), VisualEffect::translucentAlpha);

        int paints = 0;
        PaintCounter counter(paints);
        background.installEventFilter(&counter);
        desktop.setRunning(false);
        QTRY_VERIFY(paints > 0);
        QCOMPARE(render(background).pixelColor(50, 50).alpha(), 255);
    }

private:
    struct PaintCounter : QObject
    {
        explicit PaintCounter(int &count)
            : m_count(count)
        {
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++m_count;
            return false;
        }
        int &m_count;
    };

    // Equal but for the rounding of a see-through colour.
    static bool near(const QColor &a, const QColor &b)
    {
        return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1
               && std::abs(a.blue() - b.blue()) <= 1 && a.alpha() == b.alpha();
    }

    static QImage render(QWidget &widget)
    {
        QImage image(widget.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        widget.render(&image, {}, {}, QWidget::RenderFlags());
        return image;
    }
};

QTEST_MAIN(TestVisualEffect)
#include "tst_VisualEffect.moc"
