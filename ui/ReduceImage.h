#pragma once
// A reduced copy of part of an image by area averaging: every pixel of the copy is the
// mean colour of the source pixels it covers, so a line thinner than a pixel of the copy
// shows as a lighter line instead of vanishing or breaking into dots.
#include <QImage>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QVector>

// `part` (clipped to the image) is reduced to `size` (each side at least 1 and at most the
// part's). Indexed images are shown through `colours` (the image's own table when empty).
// The result is Format_RGB32, or Format_ARGB32_Premultiplied when the image has alpha;
// a null image for an empty part. With emphasiseInk, a 1-bit image's darker colour is
// shown by the cube root of its share: a one-pixel line at a twentieth of the size
// covers 5% of a pixel but shows at 37%, so thin lines and specks stay visible.
QImage ReduceImage(const QImage& image, const QRect& part, const QSize& size, const QVector<QRgb>& colours,
                   bool emphasiseInk = false);
