#pragma once

#include "model/Clip.h"
#include "model/Snippet.h"

#include <optional>

namespace kestrova {

// The two sort orders of the program: Snippet by `order` ascending, Clip by `position`
// ascending. Equal keys are ordered by `id` (absent first, then by the UUID's bytes), so every
// device shows the same order; records equal in both come in the order they entered the context.

// Orders two optional ids the same way on every device: absent first, then by the 16 bytes.
int compareIds(const std::optional<QUuid> &a, const std::optional<QUuid> &b);

// The rule itself, on a record's rank (`order`, `position`) and id.
bool rankLess(int rankA, const std::optional<QUuid> &idA, int rankB, const std::optional<QUuid> &idB);

bool snippetOrderLess(const Snippet &a, const Snippet &b);
bool clipOrderLess(const Clip &a, const Clip &b);

} // namespace kestrova
