// The raster view on a screen of two device pixels per logical pixel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cmath>
#include <memory>

#include "app/CVecDoc.h"
#include "ui/QVecView.h"

namespace
{
// Set before the shared application is made, when the first test starts.
const bool kScreenScaled = qputenv("QT_SCALE_FACTOR", "2");
} // namespace

TEST(QViewHighDensity, EveryImagePixelShowsFromHalfScaleUp)
{
    // A one-pixel checkerboard: from 50% up every image pixel covers a device pixel or
    // more, so each device pixel must show exactly the image pixel under it, not a mix.
    CVecDoc doc;
    doc.ShowVectors = false;
    doc.Image = QImage(200, 150, QImage::Format_RGB32);
    for (int y = 0; y < doc.Image.height(); ++y)
        for (int x = 0; x < doc.Image.width(); ++x)
            doc.Image.setPixel(x, y, (x + y) % 2 != 0 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    QVecView view(nullptr, QView::KindMain, &doc);
    view.SetImage(doc.GetImage());
    view.resize(180, 140);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const double ratio = view.viewport()->devicePixelRatioF();
    ASSERT_TRUE(kScreenScaled);
    ASSERT_EQ(ratio, 2.0);
    for (double scale : {0.5, 0.75, 1.0})
    {
        view.SetScale(scale, QGraphicsView::AnchorViewCenter);
        view.centerOn(100, 75);
        const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QTransform toImage = view.viewportTransform().inverted();
        int wrong = 0, checked = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
            {
                const QPointF p = toImage.map(QPointF((x + 0.5) / ratio, (y + 0.5) / ratio));
                const double fx = p.x() - std::floor(p.x()), fy = p.y() - std::floor(p.y());
                const QPoint pixel(int(std::floor(p.x())), int(std::floor(p.y())));
                // Device pixels split by an image pixel's edge may show either side.
                if (!doc.Image.rect().contains(pixel) || fx < 0.02 || fx > 0.98 || fy < 0.02 || fy > 0.98)
                    continue;
                ++checked;
                wrong += shot.pixel(x, y) != doc.Image.pixel(pixel) ? 1 : 0;
            }
        EXPECT_GT(checked, 1000) << "scale " << scale;
        EXPECT_EQ(wrong, 0) << "scale " << scale << " of " << checked;
    }
}
