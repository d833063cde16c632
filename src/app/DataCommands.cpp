#include "app/DataCommands.h"

namespace kestrova {

CommandOutcome runDataCommandOnStore(const Command &, const QByteArray &)
{
    return {ExitCode::Failure, {}, QStringLiteral("the library commands are not available in this build yet")};
}

} // namespace kestrova
