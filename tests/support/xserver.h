// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A private Xvfb, shared by the tests that drive the real program on a display and
// by the benchmarks: it picks a free display number itself and is ended with this
// object. It needs no application object, so a benchmark can start it before its own.

#include <QString>

#include <sys/types.h>

namespace testing {

class PrivateXServer
{
public:
    PrivateXServer(int width, int height);
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Empty when Xvfb is missing or did not come up.
    bool running() const { return !display_.isEmpty(); }
    QString display() const { return display_; }

private:
    void stop();

    pid_t pid_ = -1;
    QString display_;
};

} // namespace testing
