// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "controls/videoengine.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QWidget>

#include <memory>

class QTimer;

// The small picture of the frame under the pointer, shown above the position bar while
// the pointer is over it or drags its handle. The pictures come from an engine of
// previews of their own, made at the first hover and let go once none has come for a
// while, so that a clip that is only watched costs nothing for them. The owner names
// the clip, or none where there is nothing to preview (sound alone, a single picture).
class PositionPreview : public QObject, private VideoPreviewListener
{
public:
    // Width of the picture, in pixels.
    static constexpr int kWidth = 160;
    // Without a hover for this long, the engine of previews is let go.
    static constexpr int kLetGoMs = 60000;

    // Placed over the bar, which it watches for being hidden.
    explicit PositionPreview(QWidget* bar);
    ~PositionPreview() override;

    // The absolute path of the clip to preview; empty for none.
    void setClip(const QByteArray& path);
    // The pointer is at a place on the screen, over the time given.
    void hoverAt(QPoint globalPos, double seconds);
    // The pointer has left the bar.
    void leave();

    // For tests.
    bool hasEngine() const { return engine_ != nullptr; }
    QWidget* popup() const { return popup_; }
    QImage picture() const { return picture_; }
    void setLetGoMs(int milliseconds);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void previewReady(const QByteArray& path, double seconds, const QImage& picture) override;
    void place();

    QWidget* bar_;
    QWidget* popup_;
    QTimer* letGo_;
    std::unique_ptr<VideoPreviewEngine> engine_;
    // No engine could be made for this clip: it is not asked for again.
    bool unavailable_ = false;
    QByteArray path_;
    QImage picture_;
    QPoint pointer_;
    bool hovering_ = false;
};
