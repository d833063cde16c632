#include "app/SceneWindows.h"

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
    SceneWindows scenes;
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
    SceneWindows scenes;
    scenes.declare(scene(QStringLiteral("add-snippet"), Scene::Kind::WindowGroup));
    QWidget *first = scenes.open(QStringLiteral("add-snippet"));
    QWidget *second = scenes.open(QStringLiteral("add-snippet"));
    QVERIFY(first && second && first != second);
    QCOMPARE(scenes.windows(QStringLiteral("add-snippet")).size(), 2);
}

void TestSceneWindows::sizedToContentCannotGrow()
{
    SceneWindows scenes;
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
    SceneWindows scenes;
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
    SceneWindows scenes;
    QCOMPARE(scenes.open(QStringLiteral("nope")), nullptr);
}

QTEST_MAIN(TestSceneWindows)
#include "tst_SceneWindows.moc"
