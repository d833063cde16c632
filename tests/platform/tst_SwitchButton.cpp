#include "platform/SwitchButton.h"

#include <QApplication>
#include <QImage>
#include <QTest>

using namespace kestrova;

namespace {

// WCAG's contrast ratio of two colours, 1 (same) to 21 (black on white).
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    return std::max(la, lb) / std::min(la, lb);
}

} // namespace

class SwitchButtonTest : public QObject
{
    Q_OBJECT
private slots:
    void tracksReadOnTheirBackground_data()
    {
        QTest::addColumn<QColor>("button");
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("text");
        QTest::newRow("light") << QColor(0xef, 0xf0, 0xf1) << QColor(0xef, 0xf0, 0xf1) << QColor(0x23, 0x26, 0x29);
        QTest::newRow("dark") << QColor(0x31, 0x36, 0x3b) << QColor(0x2a, 0x2e, 0x32) << QColor(0xfc, 0xfc, 0xfc);
        QTest::newRow("near black") << QColor(0x24, 0x24, 0x24) << QColor(0x1e, 0x1e, 0x1e) << QColor(0xff, 0xff, 0xff);
    }

    // Off and on, the track stands out from the window behind it, and the knob from the track.
    void tracksReadOnTheirBackground()
    {
        QFETCH(QColor, button);
        QFETCH(QColor, window);
        QFETCH(QColor, text);
        QPalette palette(text, button, button.lighter(130), button.darker(130), button.darker(150), text,
                         text.lighter(), button, window);
        for (const bool on : {false, true}) {
            SwitchButton toggle(QString{});
            toggle.setPalette(palette);
            toggle.setChecked(on);
            toggle.resize(toggle.sizeHint());
            QImage shot(toggle.size(), QImage::Format_ARGB32);
            shot.fill(window);
            toggle.render(&shot, {}, {}, QWidget::DrawChildren);
            const int middle = shot.height() / 2;
            // The track's part away from the knob, and the knob's middle.
            const QColor track = shot.pixelColor(on ? 10 : shot.width() - 10, middle);
            const QColor knob = shot.pixelColor(on ? shot.width() - 13 : 13, middle);
            QVERIFY2(contrast(track, window) >= 3, // what a control needs to be seen
                      qPrintable(QStringLiteral("%1: track %2 on %3").arg(
                                                         on ? "on" : "off", track.name(), window.name())));
            QVERIFY2(contrast(knob, track) >= 1.8, qPrintable(QStringLiteral("%1: knob %2 on %3").arg(
                                                       on ? "on" : "off", knob.name(), track.name())));
        }
    }
};

QTEST_MAIN(SwitchButtonTest)
#include "tst_SwitchButton.moc"
