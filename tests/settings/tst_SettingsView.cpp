#include "platform/LoginItem.h"
#include "platform/PreferenceKeys.h"
#include "platform/Preferences.h"
#include "platform/ShortcutStore.h"
#include "platform/SwitchButton.h"
#include "platform/Updater.h"
#include "settings/HistorySize.h"
#include "settings/SettingsView.h"
#include "support/TestSupport.h"

#include <QFrame>
#include <QLabel>
#include <QSlider>
#include <QTest>

using namespace kestrova;

class TestSettingsView : public QObject
{
    Q_OBJECT

    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<ShortcutStore> m_shortcuts;
    MemoryLoginItem m_loginItem;

    SettingsFacilities facilities() { return {*m_preferences, *m_shortcuts, m_loginItem, nullptr}; }

    std::unique_ptr<UpdaterController> controller()
    {
        return std::make_unique<UpdaterController>(
            *m_preferences, UpdateFeedSettings{QUrl(QStringLiteral("https://updates.invalid/feed.json")), {}},
            QStringLiteral("1.0"), test::testRoot() + QStringLiteral("/cache"));
    }

    static SwitchButton *switchNamed(QWidget &view, const QString &text)
    {
        for (SwitchButton *button : view.findChildren<SwitchButton *>()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }

    static QStringList labels(QWidget &view)
    {
        QStringList texts;
        for (const QLabel *label : view.findChildren<QLabel *>())
            texts << label->text();
        return texts;
    }

private slots:
    void init()
    {
        static int n = 0;
        m_preferences = std::make_unique<Preferences>(test::testRoot() + QStringLiteral("/settings%1.conf").arg(++n));
        m_shortcuts = std::make_unique<ShortcutStore>(*m_preferences);
        m_shortcuts->define(shortcuts::contextHotKey, shortcuts::contextHotKeyDefault);
        m_shortcuts->define(shortcuts::addHotKey, shortcuts::addHotKeyDefault);
    }

    void sliderLabel_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("label");
        QTest::newRow("0 is one entry") << 0.0 << 0 << "1";
        QTest::newRow("default") << 3.0 << 3 << "20";
        QTest::newRow("fraction truncates") << 3.7 << 3 << "20";
        QTest::newRow("9") << 9.0 << 9 << "1000";
        QTest::newRow("beyond the end") << 42.0 << 9 << "1000";
        QTest::newRow("negative") << -1.0 << 0 << "1";
        QTest::newRow("not a number") << qQNaN() << 3 << "20";
    }

    void sliderLabel()
    {
        QFETCH(double, stored);
        QFETCH(int, position);
        QFETCH(QString, label);
        QCOMPARE(historySliderPosition(stored), position);
        QCOMPARE(historySizeLabel(stored), label);

        m_preferences->setValue(prefs::historySize, stored);
        HistorySizeRow row(*m_preferences, QStringLiteral("Max clipboard history items:"));
        QCOMPARE(row.slider()->value(), position);
        QCOMPARE(row.valueLabel()->text(), label);
        QCOMPARE(row.slider()->minimum(), 0);
        QCOMPARE(row.slider()->maximum(), 9);
        // Showing an odd stored value never rewrites it.
        if (!qIsNaN(stored))
            QCOMPARE(m_preferences->value(prefs::historySize).toDouble(), stored);
    }

    void firstStartShowsHistoryOnAtTwenty()
    {
        SettingsView view(facilities(), nullptr);
        QVERIFY(switchNamed(view, QStringLiteral("Keep Clipboard History"))->isChecked());
        auto *slider = view.findChild<QSlider *>(QStringLiteral("historySizeSlider"));
        QCOMPARE(slider->value(), 3);
        QCOMPARE(view.findChild<QLabel *>(QStringLiteral("historySizeLabel"))->text(), QStringLiteral("20"));
        const QStringList texts = labels(view);
        for (const char *expected : {"Paste keyboard shortcut:", "Add Snippet keyboard shortcut:",
                                     "Max clipboard history items:", "1", "1000"})
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
    }

    void sliderWritesTheIndexAtOnce()
    {
        SettingsView view(facilities(), nullptr);
        auto *slider = view.findChild<QSlider *>(QStringLiteral("historySizeSlider"));
        slider->setValue(9);
        QCOMPARE(m_preferences->value(prefs::historySize).toDouble(), 9.0);
        QCOMPARE(view.findChild<QLabel *>(QStringLiteral("historySizeLabel"))->text(), QStringLiteral("1000"));
        // Another cell of the key moves the slider too.
        prefs::historySizeCell(*m_preferences).set(0.0);
        QCOMPARE(slider->value(), 0);
    }

    void historySwitchHidesTheSliderRow()
    {
        SettingsView view(facilities(), nullptr);
        view.show();
        auto *row = view.findChild<HistorySizeRow *>();
        QVERIFY(row->isVisible());

        switchNamed(view, QStringLiteral("Keep Clipboard History"))->click();
        QCOMPARE(prefs::clipHistoryCell(*m_preferences).value(), false);
        QVERIFY(!row->isVisible());
        QVERIFY(!view.model().showsHistorySize());

        prefs::clipHistoryCell(*m_preferences).set(true);
        QVERIFY(row->isVisible());
        QCOMPARE(row->slider()->value(), 3);
    }

    void sections_data()
    {
        QTest::addColumn<bool>("withUpdater");
        QTest::addColumn<int>("sections");
        QTest::newRow("without updater") << false << 4;
        QTest::newRow("with updater") << true << 5;
    }

    void sections()
    {
        QFETCH(bool, withUpdater);
        QFETCH(int, sections);
        const auto updaterController = withUpdater ? controller() : nullptr;
        SettingsView view(facilities(), updaterController.get());
        QCOMPARE(view.model().sectionCount(), sections);
        QCOMPARE(view.findChildren<QFrame *>(QStringLiteral("settingsSection")).size(), sections);
        QCOMPARE(view.findChildren<UpdaterSettingsView *>().size(), withUpdater ? 1 : 0);
        QVERIFY(switchNamed(view, QStringLiteral("Launch at login")));
        QCOMPARE(view.findChild<QWidget *>(QStringLiteral("settingsForm"))->width(), 400);
    }

    // In a session where the user binds the shortcuts in the compositor's configuration, the form
    // shows the lines to add, and they follow a shortcut recorded here; on X11 it says nothing.
    void formSaysHowTheSessionServesTheShortcuts()
    {
        SettingsFacilities onSway = facilities();
        onSway.shortcutWay = ShortcutWay::CompositorBindings;
        onSway.session.desktopName = QStringLiteral("sway");
        SettingsView view(onSway, nullptr);
        auto *way = view.findChild<QLabel *>(QStringLiteral("shortcutWay"));
        QVERIFY(way);
        QVERIFY2(way->text().contains(QLatin1String("\nbindsym Mod4+Shift+v exec kestrova menu\n")), qPrintable(way->text()));
        m_shortcuts->setShortcut(shortcuts::contextHotKey, Shortcut{9, Shortcut::control | Shortcut::option});
        QVERIFY2(way->text().contains(QLatin1String("\nbindsym Ctrl+Mod1+v exec kestrova menu\n")), qPrintable(way->text()));

        SettingsView onX11(facilities(), nullptr);
        QVERIFY(onX11.findChild<QLabel *>(QStringLiteral("shortcutWay"))->isHidden());
    }

    void downloadSwitchIsDisabledWhileChecksAreOff()
    {
        const auto updaterController = controller();
        Updater &updater = updaterController->updater();
        updater.setAutomaticallyDownloadsUpdates(true);
        UpdaterSettingsView view(updater);
        auto *checks = switchNamed(view, QStringLiteral("Automatically check for updates"));
        auto *downloads = switchNamed(view, QStringLiteral("Automatically download updates"));
        QVERIFY(checks->isChecked());
        QVERIFY(downloads->isChecked());
        QVERIFY(downloads->isEnabled());

        checks->click();
        QVERIFY(!updater.automaticallyChecksForUpdates());
        QVERIFY(!downloads->isEnabled());
        QVERIFY(downloads->isChecked()); // keeps its position
        QVERIFY(updater.automaticallyDownloadsUpdates());
        view.model().setAutomaticallyDownloadsUpdates(false); // can't be changed now
        QVERIFY(updater.automaticallyDownloadsUpdates());

        checks->click();
        QVERIFY(downloads->isEnabled());
        downloads->click();
        QVERIFY(!updater.automaticallyDownloadsUpdates());
    }
};

QTEST_MAIN(TestSettingsView)
#include "tst_SettingsView.moc"
