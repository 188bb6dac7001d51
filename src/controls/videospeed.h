// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Playback speeds as the video window stores them: per mille of normal speed.
inline constexpr int kSlowestSpeed = 250;
inline constexpr int kNormalSpeed = 1000;
inline constexpr int kFastestSpeed = 4000;

// The speed the given number of steps away, each a tenth faster (or slower: divided by
// 1.1), held between the slowest and the fastest. Within them, a step up and one back
// down return to the speed stepped from.
int SteppedSpeed(int speed, int steps);
