#include "controls/videowindow.h"

#include "app/globals.h"
#include "app/seams.h"
#include "app/twips.h"
#include "controls/stockpictures.h"

#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>

namespace {

// The play bar is as tall as the window designed without a file.
constexpr int kPlayBarTwips = 345;
// libmpv's software renderer works fastest on 64-byte aligned rows.
constexpr int kRowAlignment = 64;

QImage MakeAlignedImage(QSize size)
{
    const qsizetype stride =
        (static_cast<qsizetype>(size.width()) * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    const auto bytes = static_cast<std::size_t>(stride * size.height());
    void* data =
        std::aligned_alloc(kRowAlignment, (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment);
    if (data == nullptr) {
        return {};
    }
    QImage image(
        static_cast<uchar*>(data), size.width(), size.height(), stride, QImage::Format_RGB32,
        [](void* memory) { std::free(memory); }, data);
    image.fill(Qt::black);
    return image;
}

} // namespace

// The picture area: shows the last frame rendered, scaled to the widget.
class VideoSurface : public QWidget
{
public:
    explicit VideoSurface(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    const QImage& image() const { return image_; }

    void clear()
    {
        image_ = QImage();
        update();
    }

    bool renderFrom(VideoEngine& engine)
    {
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        if (pixels.isEmpty()) {
            return false;
        }
        if (image_.size() != pixels) {
            image_ = MakeAlignedImage(pixels);
        }
        if (image_.isNull() || !engine.render(image_)) {
            return false;
        }
        image_.setDevicePixelRatio(ratio);
        update();
        return true;
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        if (image_.isNull()) {
            painter.fillRect(rect(), Qt::black);
            return;
        }
        painter.drawImage(rect(), image_);
    }

private:
    QImage image_;
};

VideoWindow::VideoWindow(QWidget* parent)
    : QWidget(parent)
    , surface_(new VideoSurface(this))
    , playButton_(new QToolButton(this))
    , positionBar_(new QSlider(Qt::Horizontal, this))
    , menuButton_(new QToolButton(this))
    , menu_(new QMenu(this))
    , positionTimer_(new QTimer(this))
{
    surface_->setObjectName(QStringLiteral("surface"));
    surface_->hide();

    playButton_->setObjectName(QStringLiteral("play"));
    playButton_->setIcon(PlayBarIcon(PlayBarPicture::Play));
    playButton_->setToolTip(tr("Play"));
    playButton_->setAccessibleName(tr("Play"));
    playButton_->setEnabled(false);
    connect(playButton_, &QToolButton::clicked, this, [this] { playing_ ? stop() : play(); });

    positionBar_->setObjectName(QStringLiteral("position"));
    positionBar_->setAccessibleName(tr("Position"));
    positionBar_->setEnabled(false);
    positionBar_->setRange(0, 0);
    connect(positionBar_, &QSlider::sliderPressed, this, [this] { seeking_ = true; });
    connect(positionBar_, &QSlider::sliderReleased, this, [this] {
        seeking_ = false;
        if (engine_) {
            engine_->seek(positionBar_->value() / 1000.0);
        }
    });
    // Clicks on the groove and keys move the value without a drag.
    connect(positionBar_, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove && engine_) {
            QTimer::singleShot(0, this, [this] { engine_->seek(positionBar_->value() / 1000.0); });
        }
    });

    menuButton_->setObjectName(QStringLiteral("menu"));
    menuButton_->setIcon(PlayBarIcon(PlayBarPicture::Menu));
    menuButton_->setToolTip(tr("Volume, speed and zoom"));
    menuButton_->setAccessibleName(tr("Volume, speed and zoom"));
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menuButton_->setMenu(menu_);
    buildMenu();

    positionTimer_->setInterval(settings_.positionPeriod);
    connect(positionTimer_, &QTimer::timeout, this, &VideoWindow::refreshPositionBar);

    resize(Twips(3255), playBarHeight());
}

VideoWindow::~VideoWindow() = default;

int VideoWindow::playBarHeight() const
{
    return Twips(kPlayBarTwips);
}

const QImage& VideoWindow::picture() const
{
    return surface_->image();
}

void VideoWindow::buildMenu()
{
    struct Choice
    {
        const char* label;
        int value;
    };
    const auto addGroup = [this](const QString& title, std::initializer_list<Choice> choices, int current,
                                 void (VideoWindow::*apply)(int)) {
        QMenu* sub = menu_->addMenu(title);
        auto* group = new QActionGroup(sub);
        for (const Choice& choice : choices) {
            QAction* action = sub->addAction(tr(choice.label));
            action->setCheckable(true);
            action->setChecked(choice.value == current);
            action->setData(choice.value);
            group->addAction(action);
            connect(action, &QAction::triggered, this,
                    [this, apply, value = choice.value] { (this->*apply)(value); });
        }
    };
    addGroup(tr("&Volume"), {{"Mute", 0}, {"25 %", 250}, {"50 %", 500}, {"75 %", 750}, {"100 %", 1000}},
             settings_.volume, &VideoWindow::setVolume);
    addGroup(tr("&Speed"), {{"Half speed", 500}, {"Normal speed", 1000}, {"Double speed", 2000}},
             settings_.speed, &VideoWindow::setSpeed);
    addGroup(tr("&Zoom"), {{"50 %", 50}, {"100 %", 100}, {"200 %", 200}}, settings_.zoom,
             &VideoWindow::setZoom);
}

bool VideoWindow::ensureEngine()
{
    if (engine_) {
        return true;
    }
    QString error;
    engine_ = CreateVideoEngine(this, &error);
    if (!engine_) {
        Messages().warning(window(), gApplicationTitle,
                           tr("The video engine could not be started:\n%1").arg(error));
        return false;
    }
    engine_->setVolume(settings_.volume);
    engine_->setSpeed(settings_.speed);
    return true;
}

void VideoWindow::setFileName(const QString& path)
{
    fileName_ = path;
    frame_ = QSize();
    duration_ = 0.0;
    position_ = 0.0;
    atEnd_ = false;
    playing_ = false;
    positionTimer_->stop();
    surface_->clear();
    playButton_->setEnabled(false);
    positionBar_->setEnabled(false);
    positionBar_->setRange(0, 0);
    if (path.isEmpty()) {
        if (engine_) {
            engine_->close();
        }
        fitToFrame();
        return;
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        engineFailed(tr("The file does not exist."));
        return;
    }
    if (!info.isFile()) {
        engineFailed(tr("This is not a file that can be played."));
        return;
    }
    if (!ensureEngine()) {
        return;
    }
    engine_->open(info.absoluteFilePath());
}

void VideoWindow::setVolume(int volume)
{
    settings_.volume = qBound(0, volume, 1000);
    if (engine_) {
        engine_->setVolume(settings_.volume);
    }
}

void VideoWindow::setSpeed(int speed)
{
    settings_.speed = qBound(100, speed, 4000);
    if (engine_) {
        engine_->setSpeed(settings_.speed);
    }
}

void VideoWindow::setZoom(int zoom)
{
    settings_.zoom = qBound(10, zoom, 400);
    fitToFrame();
}

void VideoWindow::play()
{
    if (!engine_ || fileName_.isEmpty()) {
        return;
    }
    if (atEnd_) {
        atEnd_ = false;
        engine_->seek(0.0);
    }
    engine_->setPaused(false);
}

void VideoWindow::stop()
{
    if (engine_) {
        engine_->setPaused(true);
    }
}

void VideoWindow::fitToFrame()
{
    const int bar = playBarHeight();
    if (frame_.isEmpty()) {
        surface_->hide();
        resize(width(), bar);
    } else {
        const QSize shown = frame_ * settings_.zoom / 100;
        resize(shown.width(), shown.height() + bar);
        surface_->show();
    }
    layoutParts();
}

void VideoWindow::layoutParts()
{
    const int bar = playBarHeight();
    const int pictureHeight = qMax(0, height() - bar);
    surface_->setGeometry(0, 0, width(), pictureHeight);
    playButton_->setGeometry(0, pictureHeight, bar, bar);
    menuButton_->setGeometry(qMax(bar, width() - bar), pictureHeight, bar, bar);
    positionBar_->setGeometry(bar, pictureHeight, qMax(0, width() - 2 * bar), bar);
}

void VideoWindow::resizeEvent(QResizeEvent* /*event*/)
{
    layoutParts();
    if (engine_ && surface_->isVisible()) {
        surface_->renderFrom(*engine_);
    }
}

void VideoWindow::refreshPositionBar()
{
    if (seeking_) {
        return;
    }
    positionBar_->setValue(static_cast<int>(position_ * 1000.0));
}

void VideoWindow::engineFileLoaded(QSize frame, double duration)
{
    frame_ = frame;
    duration_ = duration;
    positionBar_->setRange(0, static_cast<int>(duration * 1000.0));
    positionBar_->setValue(0);
    positionBar_->setEnabled(duration > 0.0);
    playButton_->setEnabled(true);
    fitToFrame();
    Q_EMIT fileLoaded(frame_);
}

void VideoWindow::engineFailed(const QString& reason)
{
    const QString file = fileName_;
    fileName_.clear();
    frame_ = QSize();
    playing_ = false;
    positionTimer_->stop();
    playButton_->setEnabled(false);
    positionBar_->setEnabled(false);
    if (engine_) {
        engine_->close();
    }
    fitToFrame();
    Q_EMIT failed(reason);
    // Told after the engine's event has been handled, so the message box's own event
    // loop does not run inside the engine's call.
    QTimer::singleShot(0, this, [this, file, reason] {
        Messages().warning(window(), gApplicationTitle,
                           tr("%1 cannot be played:\n%2").arg(QDir::toNativeSeparators(file), reason));
    });
}

void VideoWindow::engineFrameReady()
{
    if (engine_ && surface_->isVisible() && surface_->renderFrom(*engine_)) {
        Q_EMIT framePainted();
    }
}

void VideoWindow::enginePositionChanged(double seconds)
{
    position_ = seconds;
    if (!positionTimer_->isActive()) {
        refreshPositionBar();
    }
}

void VideoWindow::enginePausedChanged(bool paused)
{
    const bool playing = !paused && !fileName_.isEmpty();
    if (playing == playing_) {
        return;
    }
    playing_ = playing;
    playButton_->setIcon(PlayBarIcon(playing_ ? PlayBarPicture::Stop : PlayBarPicture::Play));
    playButton_->setToolTip(playing_ ? tr("Stop") : tr("Play"));
    playButton_->setAccessibleName(playButton_->toolTip());
    if (playing_) {
        positionTimer_->start();
    } else {
        positionTimer_->stop();
        refreshPositionBar();
    }
    Q_EMIT playingChanged(playing_);
}

void VideoWindow::engineEndReached()
{
    atEnd_ = true;
    stop();
}
