#include "platform/NetworkModule.h"

#include <QProcess>
#include <QTest>

using namespace kestrova;

// Network access, signatures and the keyring are in a module the program opens on demand: the
// program itself maps none of their libraries.
class NetworkModuleTest : public QObject
{
    Q_OBJECT

    static QString libraries(const QString &binary)
    {
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {binary});
        if (!ldd.waitForFinished() || ldd.exitCode() != 0)
            qFatal("ldd %s failed", qPrintable(binary));
        return QString::fromLocal8Bit(ldd.readAllStandardOutput());
    }

private slots:
    void onlyTheModuleLinksNetworkLibraries_data()
    {
        QTest::addColumn<QString>("binary");
        QTest::addColumn<bool>("links");
        QTest::newRow("the program") << QStringLiteral(KESTROVA_PROGRAM) << false;
        QTest::newRow("the module") << QStringLiteral(KESTROVA_NETWORK_MODULE) << true;
    }

    void onlyTheModuleLinksNetworkLibraries()
    {
        QFETCH(QString, binary);
        QFETCH(bool, links);
        const QString linked = libraries(binary);
        for (const char *library : {"libQt6Network.so", "libcrypto.so", "libqt6keychain.so"})
            QVERIFY2(linked.contains(QLatin1String(library)) == links, qPrintable(linked));
        for (const char *library : {"libgssapi", "libproxy", "libssl.so"})
            QVERIFY2(links || !linked.contains(QLatin1String(library)), qPrintable(linked));
    }

    void aMissingEntryIsAnError()
    {
        QString problem;
        QVERIFY(networkModuleEntry(networkServicesEntry, problem));
        QVERIFY(!networkModuleEntry("kestrova_no_such_entry", problem));
        QVERIFY2(problem.startsWith(networkModuleMissing), qPrintable(problem));
    }
};

QTEST_GUILESS_MAIN(NetworkModuleTest)
#include "tst_NetworkModule.moc"
