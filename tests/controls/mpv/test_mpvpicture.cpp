// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// libmpv's raw screenshot made into the picture handed on: its rows as the stride lays
// them out, every pixel opaque, turned upright; anything that is not such a picture is
// none.

#include "controls/mpv/mpvpicture.h"

#include <mpv/client.h>

#include <QPainter>
#include <QTest>

#include <vector>

namespace {

// A screenshot-raw result as libmpv hands it: a map of w, h, stride, format and data.
class Screenshot
{
public:
    Screenshot(int width, int height, int stride, const char* format)
        : bytes_(static_cast<std::size_t>(stride) * height, 0)
    {
        keys_ = {const_cast<char*>("w"), const_cast<char*>("h"), const_cast<char*>("stride"),
                 const_cast<char*>("format"), const_cast<char*>("data")};
        array_ = {bytes_.data(), bytes_.size()};
        values_.resize(5);
        values_[0] = Number(width);
        values_[1] = Number(height);
        values_[2] = Number(stride);
        values_[3].format = MPV_FORMAT_STRING;
        values_[3].u.string = const_cast<char*>(format);
        values_[4].format = MPV_FORMAT_BYTE_ARRAY;
        values_[4].u.ba = &array_;
        list_ = {static_cast<int>(values_.size()), values_.data(), keys_.data()};
        node_.format = MPV_FORMAT_NODE_MAP;
        node_.u.list = &list_;
    }

    // The pixel at a place, in libmpv's bgr0: blue, green, red and a byte left unused.
    void set(int x, int y, int stride, QRgb colour)
    {
        unsigned char* at =
            bytes_.data() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4;
        at[0] = static_cast<unsigned char>(qBlue(colour));
        at[1] = static_cast<unsigned char>(qGreen(colour));
        at[2] = static_cast<unsigned char>(qRed(colour));
        at[3] = 0;
    }
    void shorten(std::size_t size) { array_.size = size; }
    const mpv_node& node() const { return node_; }

private:
    static mpv_node Number(int value)
    {
        mpv_node node{};
        node.format = MPV_FORMAT_INT64;
        node.u.int64 = value;
        return node;
    }

    std::vector<unsigned char> bytes_;
    std::vector<char*> keys_;
    std::vector<mpv_node> values_;
    mpv_byte_array array_{};
    mpv_node_list list_{};
    mpv_node node_{};
};

} // namespace

class MpvPictureTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void picture_data();
    void picture();
    void notAPicture();
};

void MpvPictureTest::picture_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QSize>("size");
    // Where the stored top-left, top-right and bottom-left pixels end up.
    QTest::addColumn<QPoint>("topLeft");
    QTest::addColumn<QPoint>("topRight");
    QTest::addColumn<QPoint>("bottomLeft");
    QTest::newRow("upright") << 0 << QSize(3, 2) << QPoint(0, 0) << QPoint(2, 0) << QPoint(0, 1);
    QTest::newRow("a quarter clockwise") << 90 << QSize(2, 3) << QPoint(1, 0) << QPoint(1, 2) << QPoint(0, 0);
    QTest::newRow("upside down") << 180 << QSize(3, 2) << QPoint(2, 1) << QPoint(0, 1) << QPoint(2, 0);
    QTest::newRow("three quarters") << 270 << QSize(2, 3) << QPoint(0, 2) << QPoint(0, 0) << QPoint(1, 2);
}

void MpvPictureTest::picture()
{
    QFETCH(int, rotation);
    QFETCH(QSize, size);
    QFETCH(QPoint, topLeft);
    QFETCH(QPoint, topRight);
    QFETCH(QPoint, bottomLeft);
    // Rows padded past their pixels, as libmpv aligns them.
    constexpr int kStride = 64;
    Screenshot shot(3, 2, kStride, "bgr0");
    shot.set(0, 0, kStride, qRgb(255, 0, 0));
    shot.set(2, 0, kStride, qRgb(0, 255, 0));
    shot.set(0, 1, kStride, qRgb(0, 0, 255));
    shot.set(2, 1, kStride, qRgb(10, 20, 30));
    const QImage picture = PictureOfScreenshot(shot.node(), rotation);
    QCOMPARE(picture.size(), size);
    QCOMPARE(picture.pixel(topLeft), qRgb(255, 0, 0));
    QCOMPARE(picture.pixel(topRight), qRgb(0, 255, 0));
    QCOMPARE(picture.pixel(bottomLeft), qRgb(0, 0, 255));
    // The byte libmpv leaves at nothing makes no pixel see-through where the picture is
    // drawn, which takes its bytes as they are.
    QImage opaque(picture.size(), QImage::Format_ARGB32_Premultiplied);
    opaque.fill(Qt::transparent);
    QPainter(&opaque).drawImage(0, 0, picture);
    QCOMPARE(qAlpha(opaque.pixel(topLeft)), 255);
    QCOMPARE(qAlpha(opaque.pixel(1, 1)), 255);
}

void MpvPictureTest::notAPicture()
{
    QVERIFY(PictureOfScreenshot(Screenshot(3, 2, 12, "rgba").node(), 0).isNull());
    QVERIFY(PictureOfScreenshot(Screenshot(3, 2, 8, "bgr0").node(), 0).isNull());
    QVERIFY(PictureOfScreenshot(Screenshot(0, 2, 12, "bgr0").node(), 0).isNull());
    Screenshot cut(3, 2, 12, "bgr0");
    cut.shorten(12 + 11);
    QVERIFY(PictureOfScreenshot(cut.node(), 0).isNull());
    // The last row needs no padding after it.
    Screenshot tight(3, 2, 16, "bgr0");
    tight.shorten(16 + 12);
    QVERIFY(!PictureOfScreenshot(tight.node(), 0).isNull());
    mpv_node none{};
    QVERIFY(PictureOfScreenshot(none, 0).isNull());
}

QTEST_GUILESS_MAIN(MpvPictureTest)
#include "test_mpvpicture.moc"
