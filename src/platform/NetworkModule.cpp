#include "platform/NetworkModule.h"

#include <dlfcn.h>
#include <unistd.h>
#include <link.h>

#include <QDir>
#include <QStringList>

#include <memory>

namespace kestrova {

namespace {

constexpr char moduleFile[] = "kestrova-network.so";

// The folders the dynamic linker searches for this program's libraries, its own RUNPATH first.
// The module is opened by its full path from there: a bare name would be searched from the
// caller of dlopen, which is not always this program.
QStringList searchFolders()
{
    void *self = dlopen(nullptr, RTLD_LAZY);
    if (!self)
        return {};
    QStringList folders;
    Dl_serinfo size;
    if (dlinfo(self, RTLD_DI_SERINFOSIZE, &size) == 0) {
        const auto buffer = std::make_unique<char[]>(size.dls_size);
        auto *info = reinterpret_cast<Dl_serinfo *>(buffer.get());
        *info = size;
        if (dlinfo(self, RTLD_DI_SERINFO, info) == 0) {
            for (unsigned i = 0; i < info->dls_cnt; ++i) {
                // Never the working folder, which an empty entry would mean.
                const QString folder = QString::fromLocal8Bit(info->dls_serpath[i].dls_name);
                if (QDir::isAbsolutePath(folder))
                    folders << folder;
            }
        }
    }
    dlclose(self);
    return folders;
}

void *openModule(QString &problem)
{
    for (const QString &folder : searchFolders()) {
        const QByteArray path = (folder + QLatin1Char('/') + QLatin1String(moduleFile)).toLocal8Bit();
        if (access(path.constData(), F_OK) != 0)
            continue;
        // Never closed: what it made lives as long as the program.
        if (void *module = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL))
            return module;
        problem = QStringLiteral("%1 (%2)").arg(networkModuleMissing, QString::fromLocal8Bit(dlerror()));
        return nullptr;
    }
    problem = QStringLiteral("%1 (no %2 where the program looks for it)").arg(networkModuleMissing, QLatin1String(moduleFile));
    return nullptr;
}

} // namespace

void *networkModuleEntry(const char *name, QString &problem)
{
    void *module = openModule(problem);
    if (!module)
        return nullptr;
    if (void *entry = dlsym(module, name))
        return entry;
    problem = QStringLiteral("%1 (it has no %2)").arg(networkModuleMissing, QLatin1String(name));
    return nullptr;
}

} // namespace kestrova
