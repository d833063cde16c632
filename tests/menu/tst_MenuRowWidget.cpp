#include "menu/MenuRowWidget.h"

#include <QLabel>
#include <QPixmap>
#include <QTest>

using namespace kestrova;

class TestMenuRowWidget : public QObject
{
    Q_OBJECT
private slots:
    void chevronIsAPlainArrow();
};

// The arrow of a row with a list is a plain chevron in the text's colour (an icon theme's
// "next" icon is a coloured round button on some desktops): every pixel it paints is grey.
void TestMenuRowWidget::chevronIsAPlainArrow()
{
    MenuRowWidget row(QStringLiteral("History"), true);
    QPixmap chevron;
    for (const QLabel *label : row.findChildren<QLabel *>()) {
        if (!label->pixmap().isNull())
            chevron = label->pixmap();
    }
    QVERIFY(!chevron.isNull());
    const QImage image = chevron.toImage();
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0)
                continue;
            ++painted;
            QVERIFY2(pixel.hsvSaturation() < 40, qPrintable(QStringLiteral("%1 at %2,%3").arg(pixel.name()).arg(x).arg(y)));
        }
    }
    QVERIFY(painted > 0);
}

QTEST_MAIN(TestMenuRowWidget)
#include "tst_MenuRowWidget.moc"
