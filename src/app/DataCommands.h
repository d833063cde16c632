#pragma once

#include "app/InstanceService.h"

namespace kestrova {

// Runs a data command on the stores themselves, for when no Kestrova is running.
CommandOutcome runDataCommandOnStore(const Command &command, const QByteArray &input);

} // namespace kestrova
