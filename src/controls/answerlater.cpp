// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/answerlater.h"

QThreadPool& NewPatientPool(int threads)
{
    auto* pool = new QThreadPool;
    pool->setMaxThreadCount(threads);
    return *pool;
}

void LendThread(QThreadPool& pool, int count)
{
    // The pool's own count is read and set apart: one lock over both, for every pool.
    static std::mutex lending;
    const std::lock_guard lock(lending);
    pool.setMaxThreadCount(pool.maxThreadCount() + count);
}
