#pragma once
// One-pixel lines set straight into an image: the vector views draw hundreds of thousands
// of short segments at small scales, where the painter's per-line set-up costs more than
// the pixels.
#include <QImage>
#include <QLineF>
#include <cstddef>

// Draws each line (device coordinates, multiplied by pixelRatio for the image's pixels) in
// the opaque colour, both end pixels included, clipped to the image. The image must be
// Format_ARGB32_Premultiplied or Format_RGB32; any other format is left alone.
void DrawThinLines(QImage& image, const QLineF* lines, size_t count, QRgb colour, double pixelRatio);
