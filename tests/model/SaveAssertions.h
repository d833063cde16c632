#pragma once

#include "model/StoreError.h"

#include <QTest>

// Fails with the store's own message when a save (or any SaveError) reports an error.
#define VERIFY_SAVED(expression)                                                                   \
    do {                                                                                           \
        const kestrova::SaveError saveError = (expression);                                        \
        QVERIFY2(!saveError, saveError ? qPrintable(saveError->message) : "");                     \
    } while (false)
