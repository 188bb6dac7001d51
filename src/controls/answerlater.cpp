// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/answerlater.h"

PatientPool& NewPatientPool(int threads)
{
    return *new PatientPool(threads);
}

void PatientPool::start(std::function<void()> work)
{
    const std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(work));
    growIfNeeded();
    wake_.notify_one();
}

void PatientPool::lend(int count)
{
    const std::lock_guard lock(mutex_);
    allowed_ += count;
    growIfNeeded();
}

void PatientPool::growIfNeeded()
{
    if (static_cast<int>(waiting_.size()) > idle_ && threads_ - idle_ < allowed_) {
        ++threads_;
        std::thread([this] { serve(); }).detach();
    }
}

void PatientPool::serve()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // A thread lent for work that hung goes once that work is back and the loan ends.
        if (threads_ - idle_ > allowed_) {
            --threads_;
            return;
        }
        if (waiting_.empty()) {
            ++idle_;
            wake_.wait(lock, [this] { return !waiting_.empty(); });
            --idle_;
            continue;
        }
        std::function<void()> work = std::move(waiting_.front());
        waiting_.pop_front();
        lock.unlock();
        work();
        // Let go of what the work held before the next is taken.
        work = nullptr;
        lock.lock();
    }
}
