// A detached copy of an image has everything QImage::copy gives and shares no pixels.
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QImage>
#include <vector>

#include "ui/DetachedImageCopy.h"

namespace
{
// Builds the pixels as ARGB32, with channels from the position and alpha from 100 to 227, and only
// then converts. The palette and mono formats therefore get their own palettes and dithering from
// Qt.
QImage Pattern(int w, int h, QImage::Format format)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba((x * 37) & 255, (y * 53) & 255, (x * y) & 255, 100 + (x & 127)));
    return image.convertToFormat(format);
}
} // namespace

TEST(DetachedImageCopy, GivesWhatQImageCopyGivesWithoutSharing)
{
    QImage described = Pattern(33, 17, QImage::Format_Indexed8);
    described.setDotsPerMeterX(11811);
    described.setDotsPerMeterY(4724);
    described.setOffset(QPoint(-3, 8));
    described.setText(QStringLiteral("Description"), QStringLiteral("scan of a plan"));
    described.setText(QStringLiteral("Author"), QStringLiteral("survey"));
    QImage scaled = Pattern(20, 9, QImage::Format_ARGB32_Premultiplied);
    scaled.setDevicePixelRatio(2.0);
    scaled.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    // Rows of the caller's own, wider than Qt's: the copy gets Qt's stride.
    const int w = 21, h = 6, stride = w * 4 + 12;
    std::vector<uchar> rows(static_cast<size_t>(stride * h), 0x5A);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 4; ++x)
            rows[static_cast<size_t>(y * stride + x)] = static_cast<uchar>(x * 7 + y);
    // The image wraps the vector's memory without owning it. This needs rows to stay alive while
    // external and the cases made from it are used, which the shared scope gives.
    const QImage external(rows.data(), w, h, stride, QImage::Format_RGB32);

    struct Case
    {
        const char* name;
        QImage image;
    };
    const Case cases[] = {{"mono", Pattern(45, 11, QImage::Format_Mono)},
                          {"mono lsb", Pattern(9, 30, QImage::Format_MonoLSB)},
                          {"indexed with texts", described},
                          {"grey 16", Pattern(13, 7, QImage::Format_Grayscale16)},
                          {"rgb888", Pattern(31, 5, QImage::Format_RGB888)},
                          {"premultiplied, ratio and colour space", scaled},
                          {"rows of the caller's own", external},
                          {"null", QImage()}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // QImage::copy is the yardstick: every property checked below must match it.
        const QImage expected = c.image.copy();
        const QImage copy = DetachedImageCopy(c.image);
        EXPECT_EQ(copy.isNull(), c.image.isNull());
        EXPECT_TRUE(copy == expected);
        EXPECT_EQ(copy.format(), expected.format());
        EXPECT_EQ(copy.colorTable(), expected.colorTable());
        EXPECT_EQ(copy.dotsPerMeterX(), expected.dotsPerMeterX());
        EXPECT_EQ(copy.dotsPerMeterY(), expected.dotsPerMeterY());
        EXPECT_EQ(copy.offset(), expected.offset());
        EXPECT_EQ(copy.textKeys(), expected.textKeys());
        for (const QString& key : expected.textKeys())
            EXPECT_EQ(copy.text(key), expected.text(key));
        EXPECT_EQ(copy.devicePixelRatio(), expected.devicePixelRatio());
        EXPECT_TRUE(copy.colorSpace() == expected.colorSpace());
        // For the caller's rows this compares 84 with 84, not 96, because expected is itself a Qt
        // copy.
        EXPECT_EQ(copy.bytesPerLine(), expected.bytesPerLine());
        if (c.image.isNull())
            continue;
        // Different pixel addresses show the copy does not share the source's buffer. Writing into
        // a detached copy must also leave the source equal to what it was.
        EXPECT_NE(copy.constBits(), c.image.constBits());
        QImage changed = copy;
        changed.invertPixels();
        EXPECT_TRUE(c.image == expected);
    }
}
