// The reduced copy by area averaging: each pixel the mean of the pixels it covers, for
// 1-bit images in either bit order, indexed and true-colour images, and parts of them.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <omp.h>

#include "ui/ReduceImage.h"

namespace
{
// 1-bit, black (index 0) and white (index 1); ink where the pattern has '#'.
QImage MonoFrom(const char* const* rows, int w, int h, QImage::Format format)
{
    QImage image(w, h, format);
    image.setColorCount(2);
    image.setColor(0, qRgb(0, 0, 0));
    image.setColor(1, qRgb(255, 255, 255));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, rows[y][x] == '#' ? 0 : 1);
    return image;
}
}  // namespace

TEST(ReduceImage, OneBitPixelsAreTheShareOfInkInBothBitOrders)
{
    // 10 columns so that a byte boundary falls inside a reduced pixel.
    const char* rows[] = {"#.........", "#...##....", "#...##....", "#........."};
    const QVector<QRgb> colours = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    for (QImage::Format format : {QImage::Format_Mono, QImage::Format_MonoLSB})
    {
        const QImage reduced = ReduceImage(MonoFrom(rows, 10, 4, format), QRect(0, 0, 10, 4), QSize(2, 1), colours);
        ASSERT_EQ(reduced.size(), QSize(2, 1));
        // Left half 5x4 = 20 pixels, 4 + 2 ink; right half 20 pixels, 2 ink.
        EXPECT_EQ(qRed(reduced.pixel(0, 0)), (255 * 14 + 10) / 20);
        EXPECT_EQ(qRed(reduced.pixel(1, 0)), (255 * 18 + 10) / 20);
    }
}

TEST(ReduceImage, ShownColoursPartsAndSizes)
{
    const char* rows[] = {"##..", "##..", "....", "...."};
    const QImage mono = MonoFrom(rows, 4, 4, QImage::Format_Mono);
    // Ink shown in red over blue paper.
    const QImage tinted = ReduceImage(mono, mono.rect(), QSize(2, 2), {qRgb(255, 0, 0), qRgb(0, 0, 255)});
    EXPECT_EQ(tinted.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(tinted.pixel(1, 1), qRgb(0, 0, 255));
    // A part, clipped to the image; a size larger than the part is held to it.
    // Ink emphasised: a quarter of ink shows as the cube root of a quarter, whichever
    // entry holds it.
    const char* sparse[] = {"#...", "....", "....", "...."};
    const QImage speck = MonoFrom(sparse, 4, 4, QImage::Format_Mono);
    const int shown = 255 - int(std::lround(255 * std::cbrt(0.25)));
    EXPECT_EQ(qRed(ReduceImage(speck, speck.rect(), QSize(2, 2), {}, true).pixel(0, 0)), shown);
    EXPECT_EQ(qRed(ReduceImage(speck, speck.rect(), QSize(2, 2), {qRgb(255, 255, 255), qRgb(0, 0, 0)}, true)
                       .pixel(0, 0)),
              int(std::lround(255 * (1.0 - std::cbrt(0.75)))));
    EXPECT_EQ(qRed(ReduceImage(speck, speck.rect(), QSize(2, 2), {}, true).pixel(1, 1)), 255);

    const QImage part = ReduceImage(mono, QRect(1, 0, 10, 1), QSize(50, 50), {});
    EXPECT_EQ(part.size(), QSize(3, 1));
    EXPECT_EQ(part.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(part.pixel(2, 0), qRgb(255, 255, 255));
    EXPECT_TRUE(ReduceImage(mono, QRect(10, 10, 4, 4), QSize(2, 2), {}).isNull());

    // True colour and indexed images average every channel.
    QImage colour(4, 2, QImage::Format_RGB32);
    colour.fill(qRgb(200, 100, 0));
    colour.setPixel(0, 0, qRgb(0, 0, 0));
    const QImage averaged = ReduceImage(colour, colour.rect(), QSize(2, 1), {});
    EXPECT_EQ(averaged.pixel(0, 0), qRgb(150, 75, 0));
    EXPECT_EQ(averaged.pixel(1, 0), qRgb(200, 100, 0));
    const QImage indexed = colour.convertToFormat(QImage::Format_Indexed8);
    EXPECT_EQ(ReduceImage(indexed, indexed.rect(), QSize(2, 1), {}).pixel(0, 0), qRgb(150, 75, 0));

    // Premultiplied pixels, read in place, average as the same pixels converted to them do;
    // a part off the origin takes its own pixels.
    QImage translucent(6, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            translucent.setPixel(x, y, qRgba(40 * x, 60 * y, 200, 50 + 30 * x + 10 * y));
    const QImage premultiplied = translucent.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect window(1, 1, 4, 3);
    const QImage fromPlain = ReduceImage(translucent, window, QSize(2, 2), {});
    const QImage fromPremultiplied = ReduceImage(premultiplied, window, QSize(2, 2), {});
    ASSERT_EQ(fromPlain.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(fromPremultiplied, fromPlain);
    EXPECT_NE(fromPlain.pixel(0, 0), fromPlain.pixel(1, 1));
    // A true-colour image stays opaque whatever its pixels' unused byte holds.
    QImage unusedByte(2, 1, QImage::Format_RGB32);
    reinterpret_cast<QRgb*>(unusedByte.scanLine(0))[0] = 0x10203040u;
    reinterpret_cast<QRgb*>(unusedByte.scanLine(0))[1] = 0x30405060u;
    EXPECT_EQ(ReduceImage(unusedByte, unusedByte.rect(), QSize(1, 1), {}).pixel(0, 0), qRgb(0x30, 0x40, 0x50));
}

TEST(ReduceImage, OneBytePixelsAverageAsTheirConvertedColours)
{
    // Grey, indexed (with a translucent entry, and entries the table lacks) and indexed
    // shown through other colours: each reduces as the same pixels converted first.
    QImage grey(7, 5, QImage::Format_Grayscale8);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            grey.scanLine(y)[x] = uchar(37 * x + 11 * y);
    QImage indexed(7, 5, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(10, 20, 30), qRgba(200, 100, 50, 90), qRgb(255, 255, 0)});
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            indexed.scanLine(y)[x] = uchar((x + 2 * y) % 5);
    const QVector<QRgb> shown = {qRgb(1, 2, 3), qRgb(90, 80, 70), qRgb(0, 0, 255), qRgb(9, 9, 9), qRgb(7, 6, 5)};
    QImage reshown = indexed;
    reshown.setColorTable(shown);
    struct Case
    {
        QImage image;
        QVector<QRgb> colours;
        QImage asShown;
    } cases[] = {{grey, {}, grey}, {indexed, {}, indexed}, {indexed, shown, reshown}};
    const QRect part(1, 1, 5, 4);
    for (const Case& c : cases)
    {
        // Compared as premultiplied pixels: an opaque image reduces to a format without alpha.
        const auto premultiplied = [](const QImage& image) {
            return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };
        const QImage expected = ReduceImage(premultiplied(c.asShown), part, QSize(2, 3), {});
        EXPECT_EQ(premultiplied(ReduceImage(c.image, part, QSize(2, 3), c.colours)), premultiplied(expected))
            << c.image.format();
    }
}

TEST(ReduceImage, LargePartsGiveTheSameCopyOnOneThreadAsOnMany)
{
    // Large enough to be shared out among threads; every source format path.
    const int side = 2048;
    QImage grey(side, side, QImage::Format_Grayscale8);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            grey.scanLine(y)[x] = uchar((x * 7 + y * 13 + (x * y >> 5)) & 0xFF);
    QImage mono = grey.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    const QImage colour = grey.convertToFormat(QImage::Format_RGB32);
    QImage translucent = colour.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            translucent.setPixel(x, y, (translucent.pixel(x, y) & 0xFFFFFFu) | (uint((x + y) & 0xFF) << 24));
    const int threads = omp_get_max_threads();
    for (const QImage& image : {grey, mono, colour, translucent})
    {
        const QImage many = ReduceImage(image, image.rect(), QSize(301, 257), {}, true);
        omp_set_num_threads(1);
        const QImage one = ReduceImage(image, image.rect(), QSize(301, 257), {}, true);
        omp_set_num_threads(threads);
        EXPECT_EQ(many, one) << image.format();
    }
}
