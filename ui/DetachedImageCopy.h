#pragma once
// A copy of an image that shares nothing with it, for a command about to change every pixel.
#include <QImage>

// The pixels, colour table, resolution, offset, texts, device pixel ratio and colour space
// of the image in a block of the copy's own (as QImage::copy gives them), mapped as a whole
// before it is written: Qt's own copy touches its fresh block page by page, a fault every
// 4 KiB, which for a scan of 100 megapixels on a virtual machine takes seconds. A null image
// when the block cannot be had.
QImage DetachedImageCopy(const QImage& image);
