// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The pictures of the movie book's entries, shared with the desktop: the thumbnail a file
// manager (or this program) left in the user's thumbnail cache, else one made here from a
// frame at a tenth of the film by the position bar's preview engine, off the GUI thread,
// and written into the cache for every other program too. Files that give none are noted
// in the program's folder of failures and not tried again.

#include "controls/videoengine.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QStringList>

#include <memory>

class QTimer;

// What the cache holds for a file, as one look at the file and the cache finds it.
struct ThumbnailLook
{
    enum class Kind {
        Gone,       // no such file now: nothing is made or noted
        Found,      // a thumbnail of the file as it is now
        Failed,     // noted as giving none, for the file as it is now
        Unreadable, // there, but cannot be read: to be noted as failed
        Missing,    // none yet: to be made
    };
    Kind kind = Kind::Gone;
    QByteArray picture; // the thumbnail's path, when found
    QByteArray uri;
    qint64 mtime = 0;
};

// Looks at the file and the cache under the thumbnails folder; a thumbnail counts only
// when its keys describe the file as it is now.
ThumbnailLook LookUpThumbnail(const QByteArray& thumbnailsFolder, const QByteArray& path);
// The PNG of a thumbnail with its keys; of a failure, the same keys on a blank pixel.
QByteArray ThumbnailPng(const QImage& picture, const QByteArray& uri, qint64 mtime);
QByteArray FailurePng(const QByteArray& uri, qint64 mtime);
// The entry's tooltip: the story's lines, under the thumbnail when there is one (then
// as rich text).
QString EntryTooltip(const QStringList& story, const QByteArray& picture);

class BookThumbnails final : public QObject, public VideoPreviewListener
{
    Q_OBJECT

public:
    // A look at a slow mount gives up after this long, and the file has no picture yet.
    static constexpr int kPatienceMs = 2000;
    // The frame taken when the film's length is not known.
    static constexpr double kEarlySeconds = 10.0;

    explicit BookThumbnails(QObject* parent);
    ~BookThumbnails() override;
    BookThumbnails(const BookThumbnails&) = delete;
    BookThumbnails& operator=(const BookThumbnails&) = delete;

    // The thumbnail's path, once found or made; empty before that, or when there is none.
    QByteArray pictureOf(const QByteArray& path) const { return known_.value(path); }
    // The entry the viewer points at or selected: its picture is looked for, and made
    // when there is none. One at a time; only the latest wish waits behind it. `length` in
    // seconds, 0 when not known.
    void want(const QByteArray& path, double length);

Q_SIGNALS:
    // What the file has is known now: pictureOf tells it.
    void pictureKnown(const QByteArray& path);

private:
    struct Making
    {
        QByteArray path;
        QByteArray uri;
        qint64 mtime = 0;
        double seconds = 0.0;
        bool resized = false;
    };

    void previewReady(const QByteArray& path, double seconds, const QImage& picture) override;
    void lookAt(const QByteArray& path, double length);
    void looked(const QByteArray& path, double length, const ThumbnailLook& look);
    void save(const QByteArray& target, const QByteArray& png, bool picture);
    void finish(const QByteArray& path, const QByteArray& picture, bool known);

    QByteArray folder_;
    QHash<QByteArray, QByteArray> known_;
    QByteArray wanted_;
    double wantedLength_ = 0.0;
    QByteArray busy_;
    Making making_;
    std::unique_ptr<VideoPreviewEngine> engine_;
    QTimer* idle_;
};
