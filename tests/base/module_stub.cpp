// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// A module built for the interface version it is given, which answers 42.

#include "module_stub.h"

#include <QtGlobal>

namespace {

constexpr StubModuleInterface kStub{STUB_INTERFACE_VERSION, 42};

} // namespace

extern "C" Q_DECL_EXPORT const StubModuleInterface* flickbin_stub_module()
{
    return &kStub;
}
