#include "platform/FolderIcon.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrova;

class TestFolderIcon : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void themeFolderComesFirst();
    void ownFolderWhereTheThemeHasNone();

private:
    // Makes the only icon theme one in a folder of the test, holding a red "folder" or nothing.
    void useTheme(bool withFolder);

    QTemporaryDir m_dir;
};

void TestFolderIcon::init()
{
    QVERIFY(m_dir.isValid());
}

void TestFolderIcon::useTheme(bool withFolder)
{
    const QString theme = m_dir.filePath(withFolder ? QStringLiteral("with") : QStringLiteral("without"));
    QVERIFY(QDir().mkpath(theme + QStringLiteral("/16x16/places")));
    QFile index(theme + QStringLiteral("/index.theme"));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Test\nDirectories=16x16/places\n\n[16x16/places]\nSize=16\nType=Fixed\n");
    index.close();
    if (withFolder) {
        QImage red(16, 16, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(theme + QStringLiteral("/16x16/places/folder.png")));
    }
    QIcon::setThemeSearchPaths({m_dir.path()});
    QIcon::setFallbackSearchPaths({});
    QIcon::setFallbackThemeName(QStringLiteral("none"));
    QIcon::setThemeName(withFolder ? QStringLiteral("with") : QStringLiteral("without"));
}

void TestFolderIcon::themeFolderComesFirst()
{
    useTheme(true);
    const QImage drawn = folderIcon().pixmap(16).toImage();
    QCOMPARE(drawn.pixelColor(8, 8), QColor(Qt::red));
}

// A desktop without a folder in its theme (and without an emoji font) still shows a folder: ours,
// drawn from the program's own resources, with visible pixels.
void TestFolderIcon::ownFolderWhereTheThemeHasNone()
{
    useTheme(false);
    const QIcon icon = folderIcon();
    QVERIFY(!icon.isNull());
    const QImage drawn = icon.pixmap(16).toImage();
    QVERIFY(!drawn.isNull());
    QCOMPARE(drawn, QImage(QStringLiteral(":/icons/folder-16.png")).convertToFormat(drawn.format()));
    int opaque = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            opaque += drawn.pixelColor(x, y).alpha() == 255;
    QVERIFY2(opaque > 100, qPrintable(QStringLiteral("%1 opaque pixels").arg(opaque)));
}

QTEST_MAIN(TestFolderIcon)
#include "tst_FolderIcon.moc"
