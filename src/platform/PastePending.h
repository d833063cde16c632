#pragma once

namespace kestrova {

// The one process-wide flag: a pick in the menu asked for a paste that the panel's
// loss of the keyboard performs. Main thread only.
bool isPastePending();
void setPastePending(bool pending);

} // namespace kestrova
