// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Answering the chooser from a test.
//
// ShowChooser() runs the dialog modally, so a test queues its answer before it makes
// the request: WhenChooserShown() polls the event loop until the chooser is the active
// modal window and then hands it to the answer. Every control's objectName is its own
// name, and the dialog has an accessor for each. An answer then either
//   - picks a file: optionally opens a folder with Dir1()->setPath(folder) (or
//     setNativePath for a name's bytes), selects the file in File1() (setCurrentRow,
//     or setCurrentItem of an item from findItems), then clicks Cmd_Disp(); or
//   - cancels: clicks cncl().
// The first request starts in the process's current folder. DestroyChooser() between
// tests makes the next request start from a fresh dialog.

#include <QString>

#include <functional>

class modlg;

namespace testing {

// Runs `answer` once the chooser is shown modally; polled every 10 ms for 2 s, after
// which the answer is dropped (the request the test expected never came).
void WhenChooserShown(std::function<void(modlg*)> answer);

// Answers the next request as a user would: opens the file's folder, selects the file
// and clicks OK; an empty name clicks Cancel.
void AnswerChooser(const QString& file);

// Requests answered by WhenChooserShown() since the last reset.
int ChooserAnswersGiven();
void ResetChooserAnswersGiven();

} // namespace testing
