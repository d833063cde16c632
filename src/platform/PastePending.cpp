#include "platform/PastePending.h"

namespace kestrova {

namespace {
bool pastePending = false;
}

bool isPastePending()
{
    return pastePending;
}

void setPastePending(bool pending)
{
    pastePending = pending;
}

} // namespace kestrova
