// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The interface of the modules the loader's test builds.
struct StubModuleInterface
{
    int interfaceVersion;
    int answer;
};

inline constexpr char kStubModuleEntry[] = "flickbin_stub_module";
