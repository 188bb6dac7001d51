// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "book/bookthumbnails.h"

#include "base/thumbnailcache.h"
#include "controls/answerlater.h"

#include <QBuffer>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The engine of pictures is let go of once nobody has asked for one this long.
constexpr int kIdleMs = 60 * 1000;
// Writing a small file into the local cache; past this the picture is taken as not saved.
constexpr int kSavePatienceMs = 10 * 1000;

// A missing or undecodable file loads as a null image and so never matches. The same test serves
// thumbnails and failure notes, since both carry the two keys.
bool Describes(const QByteArray& picture, const QByteArray& uri, qint64 mtime)
{
    // The whole picture: a reader's text() splits keys at their first ':'.
    const QImage image(QFile::decodeName(picture), "png");
    return !image.isNull() && ThumbnailDescribes(image.text(QLatin1String(kThumbUriKey)),
                                                 image.text(QLatin1String(kThumbMTimeKey)), uri, mtime);
}

// Writes the same two keys that Describes reads back, so the two must change together. A failed
// encoding gives an empty array, which save() counts as not saved.
QByteArray Png(QImage image, const QByteArray& uri, qint64 mtime)
{
    image.setText(QLatin1String(kThumbUriKey), QString::fromLatin1(uri));
    image.setText(QLatin1String(kThumbMTimeKey), QString::number(mtime));
    image.setText(QStringLiteral("Software"), QStringLiteral("Flickbin"));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") ? png : QByteArray();
}

} // namespace

ThumbnailLook LookUpThumbnail(const QByteArray& thumbnailsFolder, const QByteArray& path)
{
    ThumbnailLook look;
    struct stat status = {};
    // An empty folder, a relative path, a failed stat or anything but a regular file returns the
    // default look: Gone, with no uri and no mtime.
    if (thumbnailsFolder.isEmpty() || !path.startsWith('/') || ::stat(path.constData(), &status) != 0 ||
        !S_ISREG(status.st_mode)) {
        return look;
    }
    look.uri = ThumbnailUri(path);
    look.mtime = static_cast<qint64>(status.st_mtime);
    const QByteArray normal = NormalThumbnailPath(thumbnailsFolder, look.uri);
    // A matching thumbnail wins over a failure note. A picture or note made before the file's time
    // changed matches neither test, so a changed file gets a new try.
    if (Describes(normal, look.uri, look.mtime)) {
        look.kind = ThumbnailLook::Kind::Found;
        look.picture = normal;
    } else if (Describes(FailedThumbnailPath(thumbnailsFolder, look.uri), look.uri, look.mtime)) {
        look.kind = ThumbnailLook::Kind::Failed;
    } else {
        // Asked only when the cache holds nothing that fits, so an unreadable file is noted as
        // failed without starting the engine.
        look.kind = ::access(path.constData(), R_OK) == 0 ? ThumbnailLook::Kind::Missing
                                                          : ThumbnailLook::Kind::Unreadable;
    }
    return look;
}

QByteArray ThumbnailPng(const QImage& picture, const QByteArray& uri, qint64 mtime)
{
    return Png(picture.convertToFormat(QImage::Format_RGB32), uri, mtime);
}

QByteArray FailurePng(const QByteArray& uri, qint64 mtime)
{
    QImage blank(1, 1, QImage::Format_ARGB32);
    // A new QImage's pixels are uninitialised until filled.
    blank.fill(Qt::transparent);
    return Png(blank, uri, mtime);
}

QString EntryTooltip(const QStringList& story, const QByteArray& picture)
{
    if (picture.isEmpty()) {
        return story.join(QLatin1Char('\n'));
    }
    QStringList lines;
    for (const QString& line : story) {
        // Titles are plain text: a "<" or "&" in one would otherwise be read as markup.
        lines << line.toHtmlEscaped();
    }
    const QString source = QUrl::fromLocalFile(QFile::decodeName(picture)).toString(QUrl::FullyEncoded);
    // Both values go in with one arg() call, so a percent sign in the address or in a title is not
    // taken for a placeholder.
    return QStringLiteral("<p><img src=\"%1\"></p><p style=\"white-space:pre\">%2</p>")
        .arg(source.toHtmlEscaped(), lines.join(QStringLiteral("<br>")));
}

BookThumbnails::BookThumbnails(QObject* parent)
    : QObject(parent)
    , folder_(ThumbnailsFolder())
    , idle_(new QTimer(this))
{
    idle_->setSingleShot(true);
    idle_->setInterval(kIdleMs);
    connect(idle_, &QTimer::timeout, this, [this] {
        // While a picture is being made the engine must stay. Its answer, in previewReady, starts
        // the countdown again.
        if (making_.path.isEmpty()) {
            engine_.reset();
        }
    });
}

BookThumbnails::~BookThumbnails() = default;

void BookThumbnails::want(const QByteArray& path, double length)
{
    // The wish is kept even while another file is busy; finish() takes it up. With A busy, wanting
    // B and then C looks only at C afterwards.
    wanted_ = path;
    wantedLength_ = length;
    if (path.isEmpty() || known_.contains(path) || !busy_.isEmpty()) {
        return;
    }
    lookAt(path, length);
}

void BookThumbnails::lookAt(const QByteArray& path, double length)
{
    // Stays set until finish(), and holds back new looks meanwhile. Each branch that follows must
    // therefore end there, or no later wish is served.
    busy_ = path;
    const QByteArray folder = folder_;
    AnswerLater<ThumbnailLook>(
        this, kPatienceMs, [folder, path] { return LookUpThumbnail(folder, path); }, ThumbnailLook{},
        [this, path, length](const ThumbnailLook& look) { looked(path, length, look); });
}

void BookThumbnails::looked(const QByteArray& path, double length, const ThumbnailLook& look)
{
    switch (look.kind) {
    case ThumbnailLook::Kind::Found: finish(path, look.picture, true); return;
    case ThumbnailLook::Kind::Failed: finish(path, {}, true); return;
    case ThumbnailLook::Kind::Gone:
        // Looked at again when wanted again: the file may come back.
        finish(path, {}, false);
        return;
    case ThumbnailLook::Kind::Unreadable:
        // No frame is asked for here, but save() takes the file's path from making_.
        making_ = {path, look.uri, look.mtime, 0.0, false};
        save(FailedThumbnailPath(folder_, look.uri), FailurePng(look.uri, look.mtime), false);
        return;
    case ThumbnailLook::Kind::Missing: break;
    }
    // Nobody points at it any more: the next wish goes first.
    if (path != wanted_) {
        finish(path, {}, false);
        return;
    }
    if (!engine_) {
        QString error;
        engine_ = CreateVideoPreviewEngine(this, &error);
    }
    if (!engine_) {
        // The fault is not the file's, so nothing is noted and a later wish tries to create the
        // engine again.
        finish(path, {}, false);
        return;
    }
    // A film of 5400 seconds is asked for its frame at 540; one of unknown length at 10.
    making_ = {path, look.uri, look.mtime, length > 0.0 ? length / 10.0 : kEarlySeconds, false};
    idle_->start();
    engine_->request(path, making_.seconds, kNormalThumbnailSize);
}

void BookThumbnails::previewReady(const QByteArray& path, double seconds, const QImage& picture)
{
    // Drops answers to requests no longer current. The seconds are compared exactly, so
    // making_.seconds must hold the very value last requested.
    if (path != making_.path || seconds != making_.seconds) {
        return;
    }
    idle_->start();
    if (picture.isNull() && making_.seconds > 0.0) {
        // Past the end of a film shorter than thought: its first frame then.
        making_.seconds = 0.0;
        engine_->request(path, 0.0, kNormalThumbnailSize);
        return;
    }
    // Even the first frame gave nothing, so the file is noted as failed.
    if (picture.isNull()) {
        save(FailedThumbnailPath(folder_, making_.uri), FailurePng(making_.uri, making_.mtime), false);
        return;
    }
    // Asked by its width: a picture taller than wide is asked again, its height the long side.
    if (picture.height() > kNormalThumbnailSize && !making_.resized) {
        making_.resized = true;
        // A picture twice as tall as wide is asked for at half of kNormalThumbnailSize; qMax keeps
        // an extremely narrow one at least a pixel wide. The resized flag allows this only once.
        const int width =
            qMax(1, qRound(static_cast<double>(kNormalThumbnailSize) * picture.width() / picture.height()));
        engine_->request(path, making_.seconds, width);
        return;
    }
    // Shrinks what is still too large after that second request; smaller pictures are never
    // enlarged.
    const QImage fitted = picture.width() > kNormalThumbnailSize || picture.height() > kNormalThumbnailSize
                              ? picture.scaled(kNormalThumbnailSize, kNormalThumbnailSize,
                                               Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              : picture;
    save(NormalThumbnailPath(folder_, making_.uri), ThumbnailPng(fitted, making_.uri, making_.mtime), true);
}

void BookThumbnails::save(const QByteArray& target, const QByteArray& png, bool picture)
{
    // Copied because making_ is cleared before finish() needs the path.
    const QByteArray path = making_.path;
    AnswerLater<bool>(
        this, kSavePatienceMs,
        [target, png] {
            QString error;
            return !png.isEmpty() && SaveThumbnailFile(target, png, &error);
        },
        false,
        [this, path, target, picture](const bool& saved) {
            making_ = {};
            // A failure note, or a picture that could not be saved, makes the file known with an
            // empty path, so this object does not try it again.
            finish(path, picture && saved ? target : QByteArray(), true);
        });
}

void BookThumbnails::finish(const QByteArray& path, const QByteArray& picture, bool known)
{
    busy_.clear();
    if (known) {
        known_.insert(path, picture);
        Q_EMIT pictureKnown(path);
    }
    // A file that ended unknown may still be the wanted one; without the last test it would be
    // looked at again at once, over and over.
    if (!wanted_.isEmpty() && !known_.contains(wanted_) && wanted_ != path) {
        lookAt(wanted_, wantedLength_);
    }
}
