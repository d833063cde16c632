#include "support/TestSupport.h"

#include <QDir>

namespace kestrova::test {

QString testRoot()
{
    return qEnvironmentVariable("KESTROVA_TEST_ROOT", QDir::tempPath());
}

QString fixture(const QString &name)
{
    return QStringLiteral(KESTROVA_FIXTURES "/") + name;
}

} // namespace kestrova::test
