#include "app/TrayMenuHost.h"
#include "platform/Compositor.h"
#include "platform/PanelKeyboard.h"

#include <QTest>

using namespace kestrova;

class TestTrayMenuHost : public QObject
{
    Q_OBJECT
private slots:
    void placesMenuByTheIcon_data();
    void placesMenuByTheIcon();
    void opensTheTrayRowsAndObservesPastes();
};

void TestTrayMenuHost::placesMenuByTheIcon_data()
{
    QTest::addColumn<QRect>("icon");
    QTest::addColumn<QPoint>("topLeft");
    // Menu 252 × 249 on a 1280 × 800 screen.
    QTest::newRow("top left tray: under the icon") << QRect(10, 0, 22, 22) << QPoint(10, 22);
    QTest::newRow("top right tray: pulled left onto the screen") << QRect(1257, 1, 22, 22) << QPoint(1028, 23);
    QTest::newRow("bottom tray: above the icon") << QRect(600, 778, 22, 22) << QPoint(600, 529);
}

void TestTrayMenuHost::placesMenuByTheIcon()
{
    QFETCH(QRect, icon);
    QTEST(trayMenuTopLeft(icon, QRect(0, 0, 1280, 800), QSize(252, 249)), "topLeft");
}

void TestTrayMenuHost::opensTheTrayRowsAndObservesPastes()
{
    int shown = 0;
    bool dismissed = false;
    MemoryPanelKeyboard keyboard;
    MemoryCompositor compositor;
    TrayMenuHost host({[&] {
                           MenuEnvironment environment;
                           environment.actions.quit = [&] { dismissed = true; };
                           return environment;
                       },
                       [&] { ++shown; }},
                      keyboard, compositor);
    host.open(QRect(100, 0, 22, 22));
    // The window takes the keyboard as it shows, not only once the desktop has mapped it.
    QCOMPARE(keyboard.grabs().size(), 1);
    QCOMPARE(keyboard.grabs().first(), host.window().windowHandle());
    QVERIFY(host.menu());
    QVERIFY(!host.menu()->model().contextMenu());
    using Kind = MenuRow::Kind;
    const QList<MenuRow> expected{{Kind::History, MenuKeyboardModel::historyRow},
                                  {Kind::ClearHistory, MenuKeyboardModel::clearRow},
                                  {Kind::Divider, {}},
                                  {Kind::Snippets, MenuKeyboardModel::snippetsRow},
                                  {Kind::Command, MenuModel::quickAdd},
                                  {Kind::Command, MenuModel::snippetEditor},
                                  {Kind::Divider, {}},
                                  {Kind::Command, MenuModel::settings},
                                  {Kind::Divider, {}},
                                  {Kind::Command, MenuModel::quit}};
    QCOMPARE(host.menu()->model().rows(), expected);
    QCOMPARE(shown, 1);
    QVERIFY(host.window().isVisible());
    // The menu sits one point inside its window, which starts under the icon.
    QCOMPARE(host.menu()->mapTo(&host.window(), QPoint(0, 0)), QPoint(1, 1));
    QCOMPARE(host.window().geometry().topLeft(), QPoint(100, 22));

    // A command closes the window (the host's dismissal); a new opening builds a new menu.
    QPointer<MenuView> first = host.menu();
    host.menu()->model().runCommand(MenuModel::quit);
    QVERIFY(dismissed);
    QVERIFY(!host.window().isVisible());
    host.open(QRect(100, 0, 22, 22));
    QTRY_VERIFY(!first);
    QVERIFY(host.menu());
    QCOMPARE(shown, 2);
}

QTEST_MAIN(TestTrayMenuHost)
#include "tst_TrayMenuHost.moc"
