// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "book/printmodule.h"

#include "base/modules.h"

const PrintModuleInterface* LoadPrintModule(const QString& path, QString* error)
{
    // Never unloaded: a print thread left stuck in the print system may still be inside.
    return LoadModule<PrintModuleInterface>(path, kPrintModuleEntry, kPrintModuleInterfaceVersion,
                                            {QStringLiteral("a print module"),
                                             QStringLiteral("a print module"),
                                             QStringLiteral("install the one that came with it")},
                                            error);
}

QString ProgramPrintModulePath()
{
    return ProgramModulePath(QStringLiteral(FLICKBIN_PRINT_MODULE_NAME));
}
