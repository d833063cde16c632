#pragma once

#include <QString>

namespace kestrova::test {

// Root of the temporary folder tests/isolated made for this test program.
QString testRoot();

// Path of a file under tests/fixtures.
QString fixture(const QString &name);

} // namespace kestrova::test
