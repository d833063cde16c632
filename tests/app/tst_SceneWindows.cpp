#include "app/SceneWindows.h"
#include "platform/Compositor.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace kestrova;

class TestSceneWindows : public QObject
{
    Q_OBJECT
private slots:
    void windowOpensOnceAndIsRaised();
    void windowGroupOpensANewWindowEachTime();
    void sizedToContentCannotGrow();
    void closedWindowIsRebuiltFresh();
    void unknownIdentifierOpensNothing();
    void translucentOnlyOverACompositor_data();
    void translucentOnlyOverACompositor();

private:
    static Scene scene(const QString &identifier, Scene::Kind kind, int *built = nullptr)
    {
        Scene s;
        s.identifier = identifier;
        s.title = identifier.toUpper();
        s.kind = kind;
        s.content = [built] {
            if (built)
                ++*built;
            auto label = std::make_unique<QLabel>(QStringLiteral("content"));
            label->setMinimumSize(120, 80);
            return label;
        };
        return s;
    }
};

void TestSceneWindows::windowOpensOnceAndIsRaised()
{
    MemoryCompositor compositor;
    SceneWindows scenes(compositor);
    int built = 0;
    scenes.declare(scene(QStringLiteral("kestrova"), Scene::Kind::Window, &built));
    QWidget *first = scenes.open(QStringLiteral("kestrova"));
    QVERIFY(first);
    first->showMinimized();
    QWidget *second = scenes.open(QStringLiteral("kestrova"));
    QCOMPARE(second, first);
    QCOMPARE(built, 1);
    QCOMPARE(scenes.windows(QStringLiteral("kestrova")).size(), 1);
    QVERIFY(second->isVisible());
    QCOMPARE(second->windowTitle(), QStringLiteral("KESTROVA"));
    QCOMPARE(second->windowRole(), QStringLiteral("kestrova"));
}

void TestSceneWindows::windowGroupOpensANewWindowEachTime()
{
    MemoryCompositor compositor;
    SceneWindows scenes(compositor);
    scenes.declare(scene(QStringLiteral("add-snippet"), Scene::Kind::WindowGroup));
    QWidget *first = scenes.open(QStringLiteral("add-snippet"));
    QWidget *second = scenes.open(QStringLiteral("add-snippet"));
    QVERIFY(first && second && first != second);
    QCOMPARE(scenes.windows(QStringLiteral("add-snippet")).size(), 2);
}

void TestSceneWindows::sizedToContentCannotGrow()
{
    MemoryCompositor compositor;
    SceneWindows scenes(compositor);
    Scene fixed = scene(QStringLiteral("settings"), Scene::Kind::Window);
    fixed.sizedToContent = true;
    scenes.declare(fixed);
    scenes.declare(scene(QStringLiteral("free"), Scene::Kind::Window));
    QWidget *window = scenes.open(QStringLiteral("settings"));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QCOMPARE(window->size(), window->maximumSize());
    QVERIFY(window->width() >= 120 && window->height() >= 80);
    QWidget *free = scenes.open(QStringLiteral("free"));
    QCOMPARE(free->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

void TestSceneWindows::closedWindowIsRebuiltFresh()
{
    MemoryCompositor compositor;
    SceneWindows scenes(compositor);
    int built = 0;
    scenes.declare(scene(QStringLiteral("kestrova"), Scene::Kind::Window, &built));
    QPointer<QWidget> first = scenes.open(QStringLiteral("kestrova"));
    first->close();
    QTRY_VERIFY(!first);
    QVERIFY(scenes.windows(QStringLiteral("kestrova")).isEmpty());
    QVERIFY(scenes.open(QStringLiteral("kestrova")));
    QCOMPARE(built, 2);
}

void TestSceneWindows::unknownIdentifierOpensNothing()
{
    MemoryCompositor compositor;
    SceneWindows scenes(compositor);
    QCOMPARE(scenes.open(QStringLiteral("nope")), nullptr);
}

void TestSceneWindows::translucentOnlyOverACompositor_data()
{
    QTest::addColumn<bool>("translucentScene");
    QTest::addColumn<bool>("compositorRunning");
    QTest::addColumn<bool>("translucentWindow");
    QTest::newRow("translucent scene, compositor") << true << true << true;
    // Without a compositor a see-through window would show black where it paints nothing.
    QTest::newRow("translucent scene, no compositor") << true << false << false;
    QTest::newRow("opaque scene, compositor") << false << true << false;
}

void TestSceneWindows::translucentOnlyOverACompositor()
{
    QFETCH(bool, translucentScene);
    QFETCH(bool, compositorRunning);
    MemoryCompositor compositor(compositorRunning);
    SceneWindows scenes(compositor);
    Scene declared = scene(QStringLiteral("kestrova"), Scene::Kind::Window);
    declared.translucent = translucentScene;
    scenes.declare(declared);
    QWidget *window = scenes.open(QStringLiteral("kestrova"));
    QTEST(window->testAttribute(Qt::WA_TranslucentBackground), "translucentWindow");
}

QTEST_MAIN(TestSceneWindows)
#include "tst_SceneWindows.moc"
