#include "book/printmodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

const PrintModuleInterface* LoadPrintModule(const QString& path, QString* error)
{
    // Never unloaded: a print thread left stuck in the print system may still be inside.
    QLibrary library(path);
    if (!library.load()) {
        *error = library.errorString();
        return nullptr;
    }
    const auto entry =
        reinterpret_cast<const PrintModuleInterface* (*)()>(library.resolve(kPrintModuleEntry));
    if (entry == nullptr) {
        *error = QStringLiteral("%1 is not a print module: %2")
                     .arg(QDir::toNativeSeparators(path), library.errorString());
        return nullptr;
    }
    const PrintModuleInterface* offered = entry();
    if (offered->interfaceVersion != kPrintModuleInterfaceVersion) {
        *error = QStringLiteral("%1 is a print module of interface version %2, but this program needs "
                                "version %3: install the one that came with it")
                     .arg(QDir::toNativeSeparators(path))
                     .arg(offered->interfaceVersion)
                     .arg(kPrintModuleInterfaceVersion);
        return nullptr;
    }
    return offered;
}

QString ProgramPrintModulePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(FLICKBIN_PRINT_MODULE_NAME));
}
