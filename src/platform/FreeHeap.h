#pragma once

namespace kestrova {

// Hands the heap's free pages back to the system. Memory freed by the program stays in the
// process's heap, counted in its working set, until the allocator gives it back, which it does
// only at the top of the heap on its own: a burst of short-lived objects (a library read whole,
// a menu of thousands of rows) leaves megabytes free but held. Costs a few milliseconds; call
// it when idle.
void releaseFreeHeap();

} // namespace kestrova
