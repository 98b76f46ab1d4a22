#include "ui/ReduceImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// Source columns (or rows) [from[j], from[j + 1]) make up pixel j of the copy.
std::vector<int> Spans(int sourceLength, int reducedLength)
{
    std::vector<int> from(size_t(reducedLength) + 1);
    for (int j = 0; j <= reducedLength; ++j)
        from[size_t(j)] = int(qint64(j) * sourceLength / reducedLength);
    return from;
}

int Bit(const uchar* line, int x, bool msbFirst)
{
    const int shift = msbFirst ? 7 - (x & 7) : (x & 7);
    return (line[x >> 3] >> shift) & 1;
}

// Pixels of value 1 in [from, to) of a 1-bit row.
int CountOnes(const uchar* line, int from, int to, bool msbFirst)
{
    int count = 0;
    while (from < to && (from & 7) != 0)
        count += Bit(line, from++, msbFirst);
    while (to - from >= 8)
    {
        count += __builtin_popcount(line[from >> 3]);
        from += 8;
    }
    while (from < to)
        count += Bit(line, from++, msbFirst);
    return count;
}

QRgb Mix(QRgb c0, QRgb c1, double share1)
{
    auto channel = [share1](int a, int b) { return int(std::lround(a + (b - a) * share1)); };
    return qRgba(channel(qRed(c0), qRed(c1)), channel(qGreen(c0), qGreen(c1)), channel(qBlue(c0), qBlue(c1)),
                 channel(qAlpha(c0), qAlpha(c1)));
}

// Rows of the copy are independent: a large part is reduced by several threads, each
// with its own scratch rows (a fitted view of a 100-megapixel scan takes a third of a
// second on one).
bool InParallel(const QRect& part)
{
    constexpr qint64 parallelFromPixels = qint64{1} << 22;
    return qint64(part.width()) * part.height() >= parallelFromPixels;
}

// 1-bit images: counting set bits a byte at a time, with no copy of the source.
void ReduceMono(const QImage& image, const QRect& part, const QVector<QRgb>& colours, bool emphasiseInk,
                QImage& out)
{
    // Which entry is ink: the darker one (by the larger channel, as a colour's value).
    auto value = [](QRgb c) { return std::max({qRed(c), qGreen(c), qBlue(c)}); };
    const bool inkIsOne = value(colours.value(1)) < value(colours.value(0));
    const bool msbFirst = image.format() == QImage::Format_Mono;
    const QRgb c0 = qPremultiply(colours.value(0, qRgb(0, 0, 0)));
    const QRgb c1 = qPremultiply(colours.value(1, qRgb(255, 255, 255)));
    const std::vector<int> cols = Spans(part.width(), out.width());
    const std::vector<int> rows = Spans(part.height(), out.height());
    uchar* const outBits = out.bits();
    const qsizetype outStride = out.bytesPerLine();
#pragma omp parallel if (InParallel(part))
    {
    std::vector<std::uint64_t> ones(size_t(out.width()));
#pragma omp for schedule(dynamic, 1)
    for (int i = 0; i < out.height(); ++i)
    {
        std::fill(ones.begin(), ones.end(), 0);
        for (int y = rows[size_t(i)]; y < rows[size_t(i) + 1]; ++y)
        {
            const uchar* line = image.constScanLine(part.top() + y);
            for (int j = 0; j < out.width(); ++j)
                ones[size_t(j)] += std::uint64_t(CountOnes(line, part.left() + cols[size_t(j)],
                                                           part.left() + cols[size_t(j) + 1], msbFirst));
        }
        const int h = rows[size_t(i) + 1] - rows[size_t(i)];
        auto* target = reinterpret_cast<QRgb*>(outBits + i * outStride);
        for (int j = 0; j < out.width(); ++j)
        {
            const std::uint64_t total = std::uint64_t(h) * std::uint64_t(cols[size_t(j) + 1] - cols[size_t(j)]);
            double share1 = double(ones[size_t(j)]) / double(total);
            if (emphasiseInk)
                share1 = inkIsOne ? std::cbrt(share1) : 1.0 - std::cbrt(1.0 - share1);
            target[j] = Mix(c0, c1, share1);
        }
    }
    }
}

bool IsByteFormat(QImage::Format format)
{
    return format == QImage::Format_Indexed8 || format == QImage::Format_Grayscale8 ||
           format == QImage::Format_Alpha8;
}

// The premultiplied 32-bit colour of each of the 256 values of a one-byte pixel, made by
// Qt's own conversion so that a row read through it holds what a converted copy would.
std::vector<QRgb> ByteColours(const QImage& image, const QVector<QRgb>& colours)
{
    QImage values(256, 1, image.format());
    if (image.format() == QImage::Format_Indexed8)
        values.setColorTable(colours);
    for (int i = 0; i < 256; ++i)
        values.scanLine(0)[i] = uchar(i);
    const QImage converted = values.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const auto* line = reinterpret_cast<const QRgb*>(converted.constScanLine(0));
    return std::vector<QRgb>(line, line + 256);
}

// Any other format: bands of rows converted to premultiplied 32-bit pixels one at a time,
// so the whole part is never converted at once. Pixels already held that way are read in
// place, and one-byte pixels (grey or indexed) a row at a time through a table of their
// 256 colours: a scan's rows in a band copied and converted cost three times the reading.
void ReduceAny(const QImage& image, const QRect& part, const QVector<QRgb>& colours, QImage& out)
{
    const bool inPlace =
        image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied;
    const std::vector<QRgb> byteColours =
        IsByteFormat(image.format()) ? ByteColours(image, colours) : std::vector<QRgb>();
    // Without alpha the result is opaque whatever the unused byte of a 32-bit pixel holds.
    const bool alpha = out.hasAlphaChannel();
    const std::vector<int> cols = Spans(part.width(), out.width());
    const std::vector<int> rows = Spans(part.height(), out.height());
    uchar* const outBits = out.bits();
    const qsizetype outStride = out.bytesPerLine();
#pragma omp parallel if (InParallel(part))
    {
    std::vector<QRgb> row(byteColours.empty() ? 0 : size_t(part.width()));
    std::vector<std::uint64_t> sums(size_t(out.width()) * 4);
    QImage band;
#pragma omp for schedule(dynamic, 1)
    for (int i = 0; i < out.height(); ++i)
    {
        std::fill(sums.begin(), sums.end(), 0);
        const int y0 = rows[size_t(i)], y1 = rows[size_t(i) + 1];
        if (!inPlace && byteColours.empty())
        {
            band = image.copy(QRect(part.left(), part.top() + y0, part.width(), y1 - y0));
            if (band.format() == QImage::Format_Indexed8 || band.format() == QImage::Format_Mono ||
                band.format() == QImage::Format_MonoLSB)
            {
                if (!colours.isEmpty())
                    band.setColorTable(colours);
            }
            band = band.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
        for (int y = 0; y < y1 - y0; ++y)
        {
            const QRgb* line = nullptr;
            if (inPlace)
            {
                line = reinterpret_cast<const QRgb*>(image.constScanLine(part.top() + y0 + y)) + part.left();
            }
            else if (!byteColours.empty())
            {
                const uchar* bytes = image.constScanLine(part.top() + y0 + y) + part.left();
                for (size_t x = 0; x < row.size(); ++x)
                    row[x] = byteColours[bytes[x]];
                line = row.data();
            }
            else
            {
                line = reinterpret_cast<const QRgb*>(band.constScanLine(y));
            }
            for (int j = 0; j < out.width(); ++j)
            {
                std::uint64_t* s = &sums[size_t(j) * 4];
                for (int x = cols[size_t(j)]; x < cols[size_t(j) + 1]; ++x)
                {
                    s[0] += std::uint64_t(qRed(line[x]));
                    s[1] += std::uint64_t(qGreen(line[x]));
                    s[2] += std::uint64_t(qBlue(line[x]));
                    s[3] += std::uint64_t(qAlpha(line[x]));
                }
            }
        }
        auto* target = reinterpret_cast<QRgb*>(outBits + i * outStride);
        for (int j = 0; j < out.width(); ++j)
        {
            const std::uint64_t n = std::uint64_t(y1 - y0) * std::uint64_t(cols[size_t(j) + 1] - cols[size_t(j)]);
            const std::uint64_t* s = &sums[size_t(j) * 4];
            target[j] = qRgba(int((s[0] + n / 2) / n), int((s[1] + n / 2) / n), int((s[2] + n / 2) / n),
                              alpha ? int((s[3] + n / 2) / n) : 255);
        }
    }
    }
}
}  // namespace

QImage ReduceImage(const QImage& image, const QRect& part, const QSize& size, const QVector<QRgb>& colours,
                   bool emphasiseInk)
{
    const QRect source = part.intersected(image.rect());
    if (source.isEmpty() || size.isEmpty())
        return QImage();
    const QSize reduced(std::clamp(size.width(), 1, source.width()), std::clamp(size.height(), 1, source.height()));
    const bool alpha = image.hasAlphaChannel();
    QImage out(reduced, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out.isNull())
        return out;
    const QVector<QRgb> table = colours.isEmpty() ? image.colorTable() : colours;
    if ((image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) && table.size() >= 2)
        ReduceMono(image, source, table, emphasiseInk, out);
    else
        ReduceAny(image, source, table, out);
    return out;
}
