#pragma once

#include "app/CommandLine.h"
#include "app/InstanceService.h"

#include <QIODevice>

#include <cstdio>

namespace kestrova {

// Where a command's text goes; the process's standard streams unless a test says otherwise.
struct CommandStreams
{
    std::FILE *in = stdin;
    std::FILE *out = stdout;
    std::FILE *err = stderr;
};

// Carries out a command of a second "kestrova" (anything but a plain start): help and version
// here; window commands and quit through the running instance; data commands through the
// running instance when there is one, else with runLocally on the store itself. Returns the
// process's exit code.
int runCommand(const Command &command, const QStringList &arguments, const DataCommandRunner &runLocally,
               const CommandStreams &streams = {});

// Reads at most limit bytes; an error text when the device fails or holds more.
std::optional<QString> readLimited(QIODevice &device, qint64 limit, QByteArray &contents);

} // namespace kestrova
