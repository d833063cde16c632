#include "app/DeviceIdentity.h"
#include "platform/PreferenceKeys.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QTest>

using namespace kestrova;

class DeviceIdentityTest : public QObject
{
    Q_OBJECT

private slots:
    void createdOnceAndKept()
    {
        const QString path = test::testRoot() + QStringLiteral("/device.conf");
        QString first;
        {
            Preferences store(path);
            first = ensureDeviceIdentifier(store);
            QCOMPARE(prefs::deviceCell(store).value(), first);
        }
        static const QRegularExpression form(QStringLiteral(
            "^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
        QCOMPARE(first.size(), 36);
        QVERIFY2(form.match(first).hasMatch(), qPrintable(first));

        Preferences reopened(path);
        QCOMPARE(ensureDeviceIdentifier(reopened), first);
    }

    void storedIdentifierIsNeverChanged()
    {
        Preferences store(test::testRoot() + QStringLiteral("/given.conf"));
        prefs::deviceCell(store).set(QStringLiteral("some-other-form"));
        QCOMPARE(ensureDeviceIdentifier(store), QStringLiteral("some-other-form"));
    }
};

QTEST_GUILESS_MAIN(DeviceIdentityTest)
#include "tst_DeviceIdentity.moc"
