#include "ui/DetachedImageCopy.h"

#include <QColorSpace>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstring>

#include "platform/LargeBlocks.h"

QImage DetachedImageCopy(const QImage& image)
{
    if (image.isNull())
        return QImage();
    QImage copy(image.size(), image.format());
    if (copy.isNull())
        return copy;
    // Advised and then mapped in one call: left to the faults, even a block advised to take
    // huge pages was measured two to ten times slower to fill on a loaded machine.
    const size_t bytes = static_cast<size_t>(copy.sizeInBytes());
    AdviseLargeBlock(copy.bits(), bytes);
    PrefaultBlock(copy.bits(), bytes);
    if (copy.bytesPerLine() == image.bytesPerLine())
    {
        std::memcpy(copy.bits(), image.constBits(), static_cast<size_t>(image.sizeInBytes()));
    }
    else
    {
        const size_t row = static_cast<size_t>(std::min(copy.bytesPerLine(), image.bytesPerLine()));
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(copy.scanLine(y), image.constScanLine(y), row);
    }
    copy.setColorTable(image.colorTable());
    copy.setDotsPerMeterX(image.dotsPerMeterX());
    copy.setDotsPerMeterY(image.dotsPerMeterY());
    copy.setOffset(image.offset());
    copy.setDevicePixelRatio(image.devicePixelRatio());
    for (const QString& key : image.textKeys())
        copy.setText(key, image.text(key));
    copy.setColorSpace(image.colorSpace());
    return copy;
}
