// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// Saves the settings and the movie book over and over, as the program's shutdown
// does, switching between two versions of each, until it is killed. It says "ready"
// once before the first save and "saved" after each round.
//
//   flickbin_fault_saver <program folder>

#include "savecontent.h"

#include "base/globals.h"
#include "base/paths.h"
#include "base/settings.h"
#include "book/config.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QListWidget>

#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

void Say(const char* text)
{
    // Unbuffered, so that what the parent reads is what had happened when it killed.
    (void)!write(STDOUT_FILENO, text, std::strlen(text));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
        return 2;
    }
    SetProgramFolder(QFile::decodeName(argv[1]));
    testing::RecordingMessageBoxes messages;
    Say("ready\n");
    for (int round = 0;; ++round) {
        const int version = round % 2;
        auto* book = new config(nullptr);
        for (int i = 0; i < book->List1()->count(); ++i) {
            gMoviePaths.at(static_cast<std::size_t>(i)) = faults::MoviePath(version, i);
        }
        book->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gSettings = faults::SettingsVersion(version);
        SaveSettings();
        if (!messages.shown.isEmpty()) {
            std::fprintf(stderr, "round %d: %s\n", round, qPrintable(messages.shown.constFirst().text));
            return 3;
        }
        Say("saved\n");
    }
}
