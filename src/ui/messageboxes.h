// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The program's message boxes: modal windows over the middle of their parent.

class MessageBoxes;

MessageBoxes& WindowMessageBoxes();
