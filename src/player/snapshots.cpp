// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "player/snapshots.h"

#include "base/globals.h"
#include "base/paths.h"
#include "base/picturefiles.h"
#include "base/savefile.h"
#include "controls/videowindow.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>

#include <memory>

// A picture goes from the video window to a pool thread and back. take() notes the clip and
// position and asks for the frame, the callback hands it to Save() on a worker, and the outcome is
// queued to the application object, on whose thread told() shows it. Save() is static and works
// only from its arguments, so the worker needs nothing of an object that may be gone by then.
Snapshots::Snapshots(QWidget* window, VideoWindow* video)
    : QObject(window)
    , window_(window)
    , video_(video)
    , failures_([](int more) {
        return more == 1 ? QStringLiteral("One more picture could not be saved.")
                         : QStringLiteral("%1 more pictures could not be saved.").arg(more);
    })
{
}

void Snapshots::take()
{
    // Read before the picture is asked for, so that the file's name keeps the moment of the
    // request even if the callback comes later.
    const QByteArray clip = video_->fileName();
    const double seconds = video_->position();
    // Looked at on the GUI thread only; the worker's answer finds its way back through it.
    auto self = std::make_shared<QPointer<Snapshots>>(this);
    const bool asked = video_->takePicture([self, clip, seconds](const QImage& picture) {
        if (self->isNull()) {
            return;
        }
        if (picture.isNull()) {
            (*self)->told({{}, {}, QStringLiteral("The clip gave no picture.")});
            return;
        }
        QThreadPool::globalInstance()->start([self, picture, clip, seconds] {
            const QByteArray pictures = PicturesFolder();
            Outcome outcome = pictures.isEmpty()
                                  ? Outcome{{}, {}, QStringLiteral("There is no home folder to keep it in.")}
                                  : Save(picture, JoinNativePath(pictures, "Flickbin"), clip, seconds);
            if (QCoreApplication* application = QCoreApplication::instance()) {
                // Posted to the application, not to this object, which may be deleted while the
                // worker runs.
                QMetaObject::invokeMethod(
                    application,
                    [self, outcome = std::move(outcome)] {
                        if (!self->isNull()) {
                            (*self)->told(outcome);
                        }
                    },
                    Qt::QueuedConnection);
            }
        });
    });
    if (!asked) {
        video_->showNote(QStringLiteral("No picture to save"));
    }
}

Snapshots::Outcome Snapshots::Save(const QImage& picture, const QByteArray& folder, const QByteArray& clip,
                                   double seconds)
{
    Outcome outcome;
    outcome.folder = folder;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
        outcome.error = QStringLiteral("The picture could not be made into a PNG.");
        return outcome;
    }
    buffer.close();
    // A path left empty is what told() takes for a failure; the error then holds the reason.
    outcome.path = SaveAsNewFile(
        folder, [&clip, seconds](int number) { return PictureFileName(clip, seconds, number); }, png,
        &outcome.error);
    return outcome;
}

void Snapshots::told(const Outcome& outcome)
{
    if (!outcome.path.isEmpty()) {
        video_->showNote(
            QStringLiteral("Picture saved as %1").arg(ShownPicturePath(outcome.path, qgetenv("HOME"))));
        return;
    }
    video_->showNote(QStringLiteral("The picture could not be saved"));
    const QString where =
        outcome.folder.isEmpty() ? QString() : QStringLiteral(" in %1").arg(DisplayName(outcome.folder));
    // More outcomes can arrive while this box is up. With three failures in a row the first opens
    // it, the second adds "One more picture could not be saved." and the third changes that line
    // to "2 more pictures could not be saved."
    failures_.tell(window_, gMessageCaption,
                   QStringLiteral("The picture could not be saved%1.\n\n%2").arg(where, outcome.error));
}
