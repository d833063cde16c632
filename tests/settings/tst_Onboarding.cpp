#include "platform/LoginItem.h"
#include "platform/PreferenceKeys.h"
#include "platform/Preferences.h"
#include "platform/ShortcutRegistration.h"
#include "platform/ShortcutStore.h"
#include "platform/SwitchButton.h"
#include "settings/FirstLoadView.h"
#include "settings/HistorySize.h"
#include "settings/OnboardingPages.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace kestrova;
Q_DECLARE_METATYPE(OnBoardingPage)

class TestOnboarding : public QObject
{
    Q_OBJECT

    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<ShortcutStore> m_shortcuts;
    std::unique_ptr<MemoryLoginItem> m_loginItem;

    SettingsFacilities facilities() { return {*m_preferences, *m_shortcuts, *m_loginItem, nullptr}; }

    static QStringList labelTexts(QWidget *page)
    {
        QStringList texts;
        for (const QLabel *label : page->findChildren<QLabel *>())
            texts << label->text();
        return texts;
    }

    static QPushButton *button(QWidget *page, const char *name)
    {
        return page->findChild<QPushButton *>(QString::fromLatin1(name));
    }

private slots:
    void init()
    {
        static int n = 0;
        m_preferences = std::make_unique<Preferences>(test::testRoot() + QStringLiteral("/onboarding%1.conf").arg(++n));
        m_shortcuts = std::make_unique<ShortcutStore>(*m_preferences);
        m_shortcuts->define(shortcuts::contextHotKey, shortcuts::contextHotKeyDefault);
        m_shortcuts->define(shortcuts::addHotKey, shortcuts::addHotKeyDefault);
        m_loginItem = std::make_unique<MemoryLoginItem>();
    }

    void stateTable_data()
    {
        QTest::addColumn<int>("presses");
        QTest::addColumn<OnBoardingPage>("page");
        QTest::addColumn<QString>("buttonText");
        QTest::addColumn<bool>("back");
        QTest::addColumn<bool>("dismiss");
        QTest::newRow("0") << 0 << OnBoardingPage::WelcomeView << "Next" << false << false;
        QTest::newRow("1") << 1 << OnBoardingPage::PasteMenuShortcutView << "Next" << true << false;
        QTest::newRow("2") << 2 << OnBoardingPage::AddSnippetShortcutView << "Next" << true << false;
        QTest::newRow("3") << 3 << OnBoardingPage::ClipHistoryToggleView << "Next" << true << false;
        QTest::newRow("4") << 4 << OnBoardingPage::SummaryView << "Finish" << true << false;
        QTest::newRow("5") << 5 << OnBoardingPage::SummaryView << "Finish" << true << true;
    }

    void stateTable()
    {
        QFETCH(int, presses);
        QFETCH(OnBoardingPage, page);
        QFETCH(QString, buttonText);
        QFETCH(bool, back);
        QFETCH(bool, dismiss);
        OnboardingPages flow;
        for (int i = 0; i < presses; ++i)
            flow.next();
        QCOMPARE(flow.pointer(), presses);
        QCOMPARE(flow.page(), page);
        QCOMPARE(flow.buttonText(), buttonText);
        QCOMPARE(flow.showsBack(), back);
        QCOMPARE(flow.dismiss(), dismiss);
        QCOMPARE(flow.currentView().size(), std::min(presses, 4));
    }

    void backFromTheSummary()
    {
        OnboardingPages flow;
        for (int i = 0; i < 4; ++i)
            flow.next();
        flow.back();
        QCOMPARE(flow.page(), OnBoardingPage::ClipHistoryToggleView);
        QCOMPARE(flow.pointer(), 3);
        QCOMPARE(flow.buttonText(), QStringLiteral("Next"));
        QCOMPARE(flow.currentView(), (QList<int>{1, 2, 3}));
        flow.next();
        QCOMPARE(flow.buttonText(), QStringLiteral("Finish"));
        QCOMPARE(flow.page(), OnBoardingPage::SummaryView);
    }

    void backOnTheFirstPageOnlyResetsTheTitle()
    {
        OnboardingPages flow;
        flow.back();
        QCOMPARE(flow.pointer(), 0);
        QCOMPARE(flow.currentView(), QList<int>());
        QCOMPARE(flow.buttonText(), QStringLiteral("Next"));
    }

    void summaryLines_data()
    {
        QTest::addColumn<bool>("clipHistory");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<bool>("clearAdd");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("defaults") << true << false << false
                                  << QStringList{QStringLiteral("✔️ Your Paste hotkey is Shift+Super+V"),
                                                 QStringLiteral("✔️ Your Add Snippet hotkey is Shift+Super+C"),
                                                 QStringLiteral("✔️ Clipboard History is Enabled"),
                                                 QStringLiteral("✔️ Storing a maximum of 20 items in History."),
                                                 QStringLiteral("✔️ Autolaunch at login is Disabled")};
        QTest::newRow("history off, login on, add cleared")
            << false << true << true
            << QStringList{QStringLiteral("✔️ Your Paste hotkey is Shift+Super+V"),
                           QStringLiteral("✔️ Your Add Snippet hotkey is "),
                           QStringLiteral("✔️ Clipboard History is Disabled"),
                           QStringLiteral("✔️ Autolaunch at login is Enabled")};
    }

    void summaryLines()
    {
        QFETCH(bool, clipHistory);
        QFETCH(bool, registered);
        QFETCH(bool, clearAdd);
        QFETCH(QStringList, lines);
        prefs::clipHistoryCell(*m_preferences).set(clipHistory);
        m_loginItem->setRegistered(registered);
        if (clearAdd)
            m_shortcuts->setShortcut(shortcuts::addHotKey, std::nullopt);
        QCOMPARE(kestrova::summaryLines(facilities()), lines);

        // The page shows the same lines, and follows a change made after it was built.
        FirstLoadView view(facilities(), {});
        auto *summary = view.findChild<SummaryView *>();
        QCOMPARE(summary->lines(), lines);
        prefs::historySizeCell(*m_preferences).set(9.0);
        prefs::clipHistoryCell(*m_preferences).set(true);
        QVERIFY(summary->lines().contains(QStringLiteral("✔️ Storing a maximum of 1000 items in History.")));
    }

    // Where the desktop keeps the shortcuts, the summary says its words for the trigger, and
    // follows the desktop's later change; elsewhere the stored combination.
    void summaryShowsTheDesktopsTrigger()
    {
        m_shortcuts->setDesktopTrigger(shortcuts::contextHotKey, QStringLiteral("Ctrl+Alt+V"));
        QCOMPARE(kestrova::summaryLines(facilities()).first(), QStringLiteral("✔️ Your Paste hotkey is Shift+Super+V"));
        ShortcutRegistration portal;
        portal.setDesktopDescribesTriggers(true);
        SettingsFacilities described = facilities();
        described.registration = &portal;
        FirstLoadView view(described, {});
        auto *summary = view.findChild<SummaryView *>();
        QCOMPARE(summary->lines().first(), QStringLiteral("✔️ Your Paste hotkey is Ctrl+Alt+V"));
        m_shortcuts->setDesktopTrigger(shortcuts::contextHotKey, QStringLiteral("Meta+V"));
        QCOMPARE(summary->lines().first(), QStringLiteral("✔️ Your Paste hotkey is Meta+V"));
    }

    void pagesShowTheirTexts()
    {
        FirstLoadView view(facilities(), {});
        QCOMPARE(view.size(), QSize(600, 400));
        const auto texts = [&] { return labelTexts(view.currentPage()); };
        QVERIFY(texts().contains(QStringLiteral("Welcome to Kestrova")));
        QVERIFY(texts().contains(QStringLiteral("Let's quickly set up some key features.")));
        view.flow().next();
        QVERIFY(texts().contains(QStringLiteral("Choose a keyboard shortcut to bring up the Paste menu")));
        QVERIFY(texts().contains(QStringLiteral("Default: Shift + Super + V: ")));
        view.flow().next();
        QVERIFY(texts().contains(QStringLiteral("Choose a keyboard shortcut to quickly add a new Snippet")));
        QVERIFY(texts().contains(QStringLiteral("Default: Shift + Super + C: ")));
        view.flow().next();
        QVERIFY(texts().contains(QStringLiteral("Enable this option to make sure Kestrova automatically loads each "
                                                "time you restart your computer:")));
        QVERIFY(texts().contains(
            QStringLiteral("What's the maximum number of items we should keep in your Clipboard History?")));
        QStringList switches;
        for (const SwitchButton *button : view.currentPage()->findChildren<SwitchButton *>())
            switches << button->text();
        QCOMPARE(switches, (QStringList{QStringLiteral("Enabling Clipboard History will save all your copied text for "
                                                       "future pasting from all your synced devices:"),
                                        QStringLiteral("Launch at login")}));
    }

    void historySwitchOnItsPageHidesTheSlider()
    {
        FirstLoadView view(facilities(), {});
        view.show();
        for (int i = 0; i < 3; ++i)
            view.flow().next();
        QWidget *page = view.currentPage();
        auto *area = page->findChild<QWidget *>(QStringLiteral("historySizeArea"));
        QVERIFY(area->isVisible());
        page->findChildren<SwitchButton *>().first()->click();
        QCOMPARE(prefs::clipHistoryCell(*m_preferences).value(), false);
        QVERIFY(!area->isVisible());
    }

    void buttonsDriveTheFlowAndFinishing()
    {
        int dismissed = 0;
        FirstLoadView view(facilities(), [&] { ++dismissed; });
        view.show();
        QVERIFY(!button(view.currentPage(), "backButton")->isVisible());
        for (int i = 0; i < 4; ++i)
            button(view.currentPage(), "forwardButton")->click();
        QCOMPARE(view.flow().page(), OnBoardingPage::SummaryView);
        QCOMPARE(button(view.currentPage(), "forwardButton")->text(), QStringLiteral("Finish"));
        QVERIFY(button(view.currentPage(), "backButton")->isVisible());
        QCOMPARE(prefs::firstLoadCell(*m_preferences).value(), true);

        button(view.currentPage(), "forwardButton")->click();
        QCOMPARE(prefs::firstLoadCell(*m_preferences).value(), false);
        QCOMPARE(dismissed, 1);
    }

    void leavingEarlyKeepsTheFlowDue()
    {
        {
            FirstLoadView view(facilities(), {});
            view.flow().next();
            view.flow().next();
        }
        QCOMPARE(prefs::firstLoadCell(*m_preferences).value(), true);
    }
};

QTEST_MAIN(TestOnboarding)
#include "tst_Onboarding.moc"
