// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A clip line of the resume file ("clip 612.480 audio=2 watched=1 length=5400.000 /a"),
// written and read; the format is described in resumepoints.h. Only resumepoints.cpp
// uses this.

#include "base/resumepoints.h"

#include <QByteArray>
#include <QByteArrayView>

namespace resumeline {

// The choices differ from a new clip's.
bool HasChoices(const ClipChoices& choices);
// Kept at time 0 for what else it holds: choices, a mark or a length.
bool Keeps(const ResumePoint& clip);
// 0 (not known) or a length that is written and read back.
bool StorableLength(double seconds);
bool StorableChoices(const ClipChoices& choices);
// A clip that is written and reads back as itself: a place worth going back to, or
// none (time 0) with choices, a mark or a length.
bool Storable(const ResumePoint& clip);
// The clip's line without its line end, and its size with the line end, counted
// rather than made.
QByteArray ClipLine(const ResumePoint& clip);
qsizetype ClipLineSize(const ResumePoint& clip);
// A clip line as written, or as a hand may write it: any time from 0 on, the fields
// in any order.
bool ReadClipLine(QByteArrayView line, ResumePoint* clip);

} // namespace resumeline
