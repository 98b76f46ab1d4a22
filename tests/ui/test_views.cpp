// The raster views: zoom steps, the coordination of the main view, the magnifier and the
// overview frame, and the painting of the vector view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include "UiTestApp.h"
#include "app/CAppSettings.h"
#include "app/CVecDoc.h"
#include "geometry/CVecArc.h"
#include "ui/CViewCoordinator.h"
#include "ui/DrawThinLines.h"
#include "ui/QVecView.h"
#include "ui/QView.h"

// The window side of the coordination, as the main window forwards it.
class CViewHost : public QWidget
{
    Q_OBJECT

public:
    // Coordinator that the slots below forward to. The tests also call its Catch methods directly
    // and hand it the three views and the labels it writes to.
    CViewCoordinator links;

public slots:
    // Each slot passes its arguments unchanged to the coordinator and returns the coordinator's
    // int result. A signal delivered to the host therefore acts like a direct call on links.
    int CatchMouseCoord(QView* v, QPoint p, QPoint g, QPointF i) { return links.CatchMouseCoord(v, p, g, i); }
    int CatchMousePress(QView* v, QPoint p, QPoint g, QPointF i) { return links.CatchMousePress(v, p, g, i); }
    int CatchImageVisibleRect(QView* v, QRectF r) { return links.CatchImageVisibleRect(v, r); }
    int CatchScale(QView* v, qreal s) { return links.CatchScale(v, s); }
    int CatchBorderOnOverView(QGraphicsView* v, QRectF r) { return links.CatchBorderOnOverView(v, r); }
};

namespace
{
// Builds an RGB32 test image whose colour changes with position. Red is x*7 modulo 256, green is
// y*5 modulo 256 and blue is fixed at 128, so pixel (40, 10) becomes (24, 50, 128). The image has
// no large uniform area, so a shift or a wrong mapping shows up in the pixels.
QImage GreyImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, 128));
    return img;
}

// Whether a colour lies within a small distance of the pixel or one of its neighbours.
bool ColourNear(const QImage& img, QPoint p, QColor c, int radius = 2)
{
    // Scans a square of (2*radius+1)^2 pixels centred on p: 25 pixels for the default radius of 2,
    // and only p itself for radius 0.
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
        {
            const QPoint q = p + QPoint(dx, dy);
            // Neighbours outside the image are skipped, so a point on the image edge is still
            // tested against the pixels that exist. If p and all its neighbours lie outside, the
            // function returns false.
            if (!img.rect().contains(q))
                continue;
            const QColor got = img.pixelColor(q);
            // Every channel must differ by less than 40. For example, (220, 10, 10) counts as red
            // (255, 0, 0) because the differences are 35, 10 and 10, but (210, 0, 0) does not,
            // because 45 exceeds the limit. This tolerance absorbs antialiasing and blending at
            // line edges.
            if (std::abs(got.red() - c.red()) < 40 && std::abs(got.green() - c.green()) < 40 &&
                std::abs(got.blue() - c.blue()) < 40)
                return true;
        }
    return false;
}

// Snapshots seven fields of the shared settings on construction and writes them back in its
// destructor. Colour and frame changes made by one test therefore do not carry over into the next.
// VecMode is not covered, which is why the tracing test restores it itself.
struct CSettingsRestore
{
    // Declared first, so this reference is bound before the default initialisers below read from
    // it. Members are initialised in declaration order.
    CAppSettings& s = AppSettings();
    int arc = s.ArcColor, circle = s.CircleColor, poly = s.PolyColor, fg = s.RasterFgColor, bg = s.RasterBgColor;
    bool native = s.IsNativePolylinesColors, frame = s.IsFrame;
    ~CSettingsRestore()
    {
        s.ArcColor = arc;
        s.CircleColor = circle;
        s.PolyColor = poly;
        s.RasterFgColor = fg;
        s.RasterBgColor = bg;
        s.IsNativePolylinesColors = native;
        s.IsFrame = frame;
    }
};
} // namespace

// Checks that one zoom step from a given factor lands on the neighbouring level in the zoom table,
// and that steps stop at the minimum and maximum.
TEST(QViewZoom, StepsThroughTheLevelTable)
{
    struct Case
    {
        double from;
        bool in;
        double expected;
    };
    // Each case gives a start factor, a direction and the expected result. For example, 0.8 in
    // gives 1.0, 25.0 in stays at the maximum of 25.0, and 0.03 in rises to the minimum of 0.05.
    // Going out, 30.0 drops to the maximum of 25.0, and 0.05 stays at the minimum.
    const Case cases[] = {{0.8, true, 1.0},   {1.0, true, 2.0},    {25.0, true, 25.0}, {0.03, true, 0.05},
                          {0.8, false, 0.75}, {0.75, false, 0.5},  {0.05, false, 0.05}, {30.0, false, 25.0},
                          {12.0, false, 10.0}, {0.33, true, 0.5}};
    QImage image = GreyImage(100, 80);
    for (const Case& c : cases)
    {
        // A fresh view for each case, so no scale from an earlier case carries over.
        QView view(nullptr, QView::KindMain);
        view.SetImage(&image);
        // The wide limits of 0.01 to 40 make start factors outside the test range reachable, such
        // as 30.0 and 0.03. The limits are then narrowed to 0.05 to 25, so the following step must
        // bring such a start back inside that range.
        view.SetMinScale(0.01);
        view.SetMaxScale(40.0);
        view.SetScale(c.from, QGraphicsView::AnchorViewCenter);
        view.SetMinScale(0.05);
        view.SetMaxScale(25.0);
        if (c.in)
            view.ZoomIn(QGraphicsView::AnchorViewCenter);
        else
            view.ZoomOut(QGraphicsView::AnchorViewCenter);
        EXPECT_NEAR(view.CurrentScale(), c.expected, 1e-9) << "from " << c.from << (c.in ? " in" : " out");
    }
}

// Guards against floating-point drift. If a level were missed by a rounding, the next step would
// either repeat the same level or skip one.
TEST(QViewZoom, EveryStepReachesItsLevelExactly)
{
    // From these factors the step to the next level lands a rounding short of or past it;
    // the level must count as reached, so the following step goes on from it.
    struct Case
    {
        double from;
        bool in;
        double first, second;
    };
    // For example, 0.750125 is just above the 0.75 level, so zooming in must give exactly 1.0 and
    // then 2.0. Zooming out, 19.6302 must give 15.0 and then 12.0. From 0.0674, the steps reach
    // the minimum of 0.05 and stay there.
    const Case cases[] = {{0.750125, true, 1.0, 2.0},  {1.0505, true, 2.0, 3.0},     {20.0025, true, 25.0, 25.0},
                          {0.1411, false, 0.1, 0.075}, {19.6302, false, 15.0, 12.0}, {0.0674, false, 0.05, 0.05}};
    QImage image = GreyImage(100, 80);
    for (const Case& c : cases)
    {
        QView view(nullptr, QView::KindMain);
        view.SetImage(&image);
        view.SetScale(c.from, QGraphicsView::AnchorViewCenter);
        // Captures the view and the case by reference so the same direction is applied twice.
        auto step = [&view, &c]() {
            if (c.in)
                view.ZoomIn(QGraphicsView::AnchorViewCenter);
            else
                view.ZoomOut(QGraphicsView::AnchorViewCenter);
        };
        step();
        // Exact equality, with no tolerance: the first landing must be the table value itself.
        // Only the second step is compared with a margin.
        EXPECT_EQ(view.CurrentScale(), c.first) << "from " << c.from;
        step();
        EXPECT_NEAR(view.CurrentScale(), c.second, 1e-9) << "from " << c.from;
    }
}

// No limits are set here, so the view's own defaults apply. The test expects 25 as the maximum and
// 0.05 as the minimum.
TEST(QViewZoom, ScaleIsClampedAndAnnounced)
{
    QImage image = GreyImage(100, 80);
    QView view(nullptr, QView::KindMain);
    view.SetImage(&image);
    QSignalSpy spy(&view, SIGNAL(SendScale(QView*, qreal)));
    view.SetScale(100.0, QGraphicsView::AnchorViewCenter);
    EXPECT_DOUBLE_EQ(view.CurrentScale(), 25.0);
    view.SetScale(0.001, QGraphicsView::AnchorViewCenter);
    EXPECT_DOUBLE_EQ(view.CurrentScale(), 0.05);
    view.ZoomOriginal(QGraphicsView::AnchorViewCenter);
    EXPECT_DOUBLE_EQ(view.CurrentScale(), 1.0);
    // One SendScale per call, three in all, including the two calls whose requested value was
    // clamped. Argument 0 of the signal is the view and argument 1 is the scale, so the last
    // emission must carry 1.0.
    ASSERT_EQ(spy.count(), 3);
    EXPECT_DOUBLE_EQ(spy.at(2).at(1).toDouble(), 1.0);
}

// With the three views linked, the magnifier must follow the main view at five times its scale.
// The scale label must show the main view's factor with two decimals and two trailing spaces.
TEST(QViewCoordination, ScaleTextAndMagnifierFollowTheMainView)
{
    QImage image = GreyImage(400, 300);
    CViewHost host;
    QLabel scaleLabel, rectLabel, pos, global, imagePos;
    auto* mainView = new QView(&host, QView::KindMain);
    auto* magnifier = new QView(&host, QView::KindMagnifier);
    auto* overview = new QView(&host, QView::KindOverview);
    host.links.SetViews(mainView, magnifier, overview);
    host.links.SetScaleLabel(&scaleLabel);
    host.links.SetVisibleRectLabel(&rectLabel);
    host.links.SetPointerLabels(&pos, &global, &imagePos);
    for (QView* v : {mainView, magnifier, overview})
        v->SetImage(&image);

    // At 100 % the magnifier shows 5.0; after one step in, 2.0 gives 10.0; a main scale of 0.25
    // gives 1.25.
    mainView->ZoomOriginal(QGraphicsView::AnchorViewCenter);
    EXPECT_EQ(scaleLabel.text(), QStringLiteral("Scale = 1.00  "));
    EXPECT_DOUBLE_EQ(magnifier->CurrentScale(), 5.0);

    mainView->ZoomIn(QGraphicsView::AnchorViewCenter);
    EXPECT_EQ(scaleLabel.text(), QStringLiteral("Scale = 2.00  "));
    EXPECT_DOUBLE_EQ(magnifier->CurrentScale(), 10.0);

    mainView->SetScale(0.25, QGraphicsView::AnchorViewCenter);
    EXPECT_EQ(scaleLabel.text(), QStringLiteral("Scale = 0.25  "));
    EXPECT_DOUBLE_EQ(magnifier->CurrentScale(), 1.25);

    // Ten times asks the magnifier for fifty, which it clamps to its maximum.
    mainView->SetScale(10.0, QGraphicsView::AnchorViewCenter);
    // 10 times 5 is 50, which the magnifier clamps to its maximum of 25.
    EXPECT_DOUBLE_EQ(magnifier->CurrentScale(), 25.0);

    // Only the main view drives the texts.
    magnifier->SetScale(3.0, QGraphicsView::AnchorViewCenter);
    // The label still shows 10.00 from the main view, not the magnifier's 3.0.
    EXPECT_EQ(scaleLabel.text(), QStringLiteral("Scale = 10.00  "));

    // The fourth argument is the image position; (-1, -1) means the pointer is outside the image,
    // and the label must show OUT. The first point is the widget position and feeds the pos label.
    host.links.CatchMouseCoord(mainView, QPoint(3, 4), QPoint(30, 40), QPointF(-1, -1));
    EXPECT_EQ(imagePos.text(), QStringLiteral("imagePos = OUT"));
    EXPECT_EQ(pos.text(), QStringLiteral("pos = 3, 4"));
    host.links.CatchMouseCoord(mainView, QPoint(3, 4), QPoint(30, 40), QPointF(12.5, 7.25));
    EXPECT_EQ(imagePos.text(), QStringLiteral("imagePos = 12.50, 7.25"));
    // A rect made of negative zeros must still print as 0.00 rather than -0.00.
    host.links.CatchImageVisibleRect(mainView, QRectF(-0.0, -0.0, -0.0, -0.0));
    EXPECT_EQ(rectLabel.text(), QStringLiteral("(0.00, 0.00) - (0.00, 0.00)"));
    // The label shows the top-left corner and the bottom-right corner: 10+100 = 110 and 20+50 =
    // 70. The same rect becomes the overview's frame.
    host.links.CatchImageVisibleRect(mainView, QRectF(10, 20, 100, 50));
    EXPECT_EQ(rectLabel.text(), QStringLiteral("(10.00, 20.00) - (110.00, 70.00)"));
    EXPECT_EQ(overview->GetBorderRect(), QRectF(10, 20, 100, 50));
}

// A drag on the overview's frame must keep the frame inside the image, report the frame's new
// place, and centre the main view on it.
TEST(QViewCoordination, OverviewFrameDragIsClampedAndMovesTheMainView)
{
    QImage image = GreyImage(400, 300);
    CViewHost host;
    // Real geometry and a shown window are needed, because the drag goes through viewport
    // coordinates and mapToScene, which depend on actual widget sizes.
    host.resize(900, 400);
    auto* mainView = new QView(&host, QView::KindMain);
    auto* magnifier = new QView(&host, QView::KindMagnifier);
    auto* overview = new QView(&host, QView::KindOverview);
    mainView->setGeometry(0, 0, 300, 300);
    magnifier->setGeometry(300, 0, 200, 200);
    overview->setGeometry(500, 0, 400, 300);
    host.links.SetViews(mainView, magnifier, overview);
    for (QView* v : {mainView, magnifier, overview})
        v->SetImage(&image);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // The overview shows the whole 400x300 image, so any scene point in it can be hit by a
    // viewport position.
    overview->ZoomToFit(QGraphicsView::AnchorViewCenter);
    mainView->SetScale(5.0, QGraphicsView::AnchorViewCenter);  // small enough to centre anywhere

    // Puts a 100x80 frame at (50, 50); its centre is (100, 90), where the press below starts.
    overview->SetBorderRect(QRectF(50, 50, 100, 80), false);
    qRegisterMetaType<QGraphicsView*>();
    // The spy listens to the first graphics item in the overview's scene, which is taken here as
    // the frame. If the scene has no items, the spy gets a null sender and isValid fails, which
    // stops the test at the assertion below.
    QSignalSpy spy(overview->items().isEmpty() ? nullptr : overview->items().first()->toGraphicsObject(),
                   SIGNAL(SendBorderOnOverView(QGraphicsView*, QRectF)));
    ASSERT_TRUE(spy.isValid());

    QWidget* vp = overview->viewport();
    const QPoint start = overview->mapFromScene(QPointF(100, 90));
    // (1000, -500) lies far right of and above the 400x300 image, so the frame must be clamped on
    // both axes.
    const QPoint far = overview->mapFromScene(QPointF(1000, -500));
    // Press, move and release are sent straight to the viewport, which is the widget that receives
    // mouse events in a graphics view.
    QMouseEvent press(QEvent::MouseButtonPress, start, vp->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(vp, &press);
    QMouseEvent move(QEvent::MouseMove, far, vp->mapToGlobal(far), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, far, vp->mapToGlobal(far), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(vp, &release);

    // Dragged far past the top-right corner, the frame stops at the image's edges.
    const QRectF frame = overview->GetBorderRect();
    // Clamped to the right and top edges: x = 400 - 100 = 300 and y = 0, with the frame size
    // unchanged.
    EXPECT_NEAR(frame.x(), 300.0, 1e-6);
    EXPECT_NEAR(frame.y(), 0.0, 1e-6);
    EXPECT_NEAR(frame.width(), 100.0, 1e-6);
    EXPECT_NEAR(frame.height(), 80.0, 1e-6);
    ASSERT_GE(spy.count(), 1);
    // The last emission must carry the same rect the overview now reports.
    EXPECT_EQ(spy.last().at(1).toRectF(), frame);
    // The main view is centred on the frame's centre.
    const QPointF centre = mainView->mapToScene(mainView->viewport()->rect().center());
    // The frame's centre is (300 + 50, 0 + 40) = (350, 40). A tolerance of one pixel absorbs the
    // mapping of the viewport centre back to the scene.
    EXPECT_NEAR(centre.x(), 350.0, 1.0);
    EXPECT_NEAR(centre.y(), 40.0, 1.0);
}

// ClampToScene examples. A frame at (-30, -10) is pushed to (0, 0). A frame at (190, 90) ends past
// 200 and 100, so it moves back to x = 200-50 = 150 and y = 100-40 = 60. A 300x150 frame larger
// than the 200x100 scene is aligned with the right and bottom edges, giving x = 200-300 = -100 and
// y = 100-150 = -50, and overhangs on the left and top.
TEST(QViewCoordination, FrameLargerThanTheImageSticksToRightAndBottom)
{
    const QRectF scene(0, 0, 200, 100);
    EXPECT_EQ(CBorderOnOverView::ClampToScene(QRectF(-30, -10, 50, 40), scene), QRectF(0, 0, 50, 40));
    EXPECT_EQ(CBorderOnOverView::ClampToScene(QRectF(190, 90, 50, 40), scene), QRectF(150, 60, 50, 40));
    EXPECT_EQ(CBorderOnOverView::ClampToScene(QRectF(-5, -5, 300, 150), scene), QRectF(-100, -50, 300, 150));
}

// Pressing outside the frame centres the frame on the press point, clamped to the image.
TEST(QViewCoordination, PressOnOverviewOutsideTheFrameRecentresIt)
{
    QImage image = GreyImage(400, 300);
    CViewHost host;
    auto* mainView = new QView(&host, QView::KindMain);
    auto* magnifier = new QView(&host, QView::KindMagnifier);
    auto* overview = new QView(&host, QView::KindOverview);
    host.links.SetViews(mainView, magnifier, overview);
    for (QView* v : {mainView, magnifier, overview})
        v->SetImage(&image);
    overview->SetBorderRect(QRectF(0, 0, 100, 80), false);
    // Centred on (390, 150), the 100x80 frame would start at (340, 110). Its right edge at 440
    // passes the image's 400, so x becomes 300, while y = 110 fits because 110 + 80 = 190 stays
    // within 300.
    host.links.CatchMousePress(overview, QPoint(), QPoint(), QPointF(390, 150));
    EXPECT_EQ(overview->GetBorderRect(), QRectF(300, 110, 100, 80));
    // Inside the frame nothing moves.
    host.links.CatchMousePress(overview, QPoint(), QPoint(), QPointF(310, 120));
    EXPECT_EQ(overview->GetBorderRect(), QRectF(300, 110, 100, 80));
}

// The same wheel notch is tried on each kind of view; only the main view may change its scale.
TEST(QViewWheel, OnlyTheMainViewZoomsAndNoViewScrolls)
{
    QImage image = GreyImage(800, 600);
    for (int kind : {int(QView::KindMain), int(QView::KindMagnifier), int(QView::KindOverview)})
    {
        QView view(nullptr, kind);
        view.SetImage(&image);
        view.resize(200, 150);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.ZoomOriginal(QGraphicsView::AnchorViewCenter);
        const int scroll = view.verticalScrollBar()->value();
        const QPointF at(100, 75);
        // An angle delta of 120 is one notch of a standard mouse wheel, in eighths of a degree.
        // The main view goes from 1.0 to the next level, 2.0, and the notch back down returns it
        // to 1.0.
        QWheelEvent up(at, view.viewport()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &up);
        EXPECT_DOUBLE_EQ(view.CurrentScale(), kind == QView::KindMain ? 2.0 : 1.0) << kind;
        // Only the other kinds are checked for scrolling. The main view's zoom around the pointer
        // may move its scroll bars by design of the step.
        if (kind != QView::KindMain)
        {
            EXPECT_EQ(view.verticalScrollBar()->value(), scroll) << kind;
        }
        QWheelEvent down(at, view.viewport()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &down);
        EXPECT_DOUBLE_EQ(view.CurrentScale(), 1.0) << kind;
    }
}

TEST(QViewZoom, MenuZoomKeepsTheMiddleOfAFittingImage)
{
    // The whole image fits at scale 1, so nothing has scrolled: zooming in must still keep
    // the image's middle in the middle of the view, not jump to a corner.
    QImage image = GreyImage(300, 200);
    QView view(nullptr, QView::KindMain);
    view.SetImage(&image);
    view.resize(400, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Maps the viewport's centre back through the inverted viewport transform, giving the scene
    // point shown in the middle. For the 300x200 image this should stay at (150, 100).
    auto middle = [&view]() {
        const QSize size = view.viewport()->size();
        return view.viewportTransform().inverted().map(QPointF(size.width() / 2.0, size.height() / 2.0));
    };
    view.ZoomOriginal(QGraphicsView::AnchorViewCenter);
    // Three successive steps up the level table from 1.0; each step must keep (150, 100) in the
    // middle to within a pixel.
    for (int step = 0; step < 3; ++step)
    {
        view.ZoomIn(QGraphicsView::AnchorViewCenter);
        const QPointF centre = middle();
        EXPECT_NEAR(centre.x(), 150.0, 1.0) << "scale " << view.CurrentScale();
        EXPECT_NEAR(centre.y(), 100.0, 1.0) << "scale " << view.CurrentScale();
    }
    // Back to 100 % from a scrolled place keeps that place in the middle.
    view.centerOn(60, 50);
    view.ZoomOriginal(QGraphicsView::AnchorViewCenter);
    view.SetScale(8.0, QGraphicsView::AnchorViewCenter);
    const QPointF centre = middle();
    EXPECT_NEAR(centre.x(), 150.0, 1.0);
    EXPECT_NEAR(centre.y(), 100.0, 1.0);
}

// After a loaded image is replaced by a null one, the overview frame, the magnifier's scroll bars
// and the visible-rect label must all be cleared.
TEST(QViewWithoutImage, ClosedImageLeavesNoFrameNoScrollingAndNoPosition)
{
    QImage image = GreyImage(400, 300);
    // A default-constructed QImage is null, which stands for a closed image in this test.
    QImage closed;
    CViewHost host;
    QLabel rectLabel;
    host.resize(600, 300);
    auto* mainView = new QView(&host, QView::KindMain);
    auto* magnifier = new QView(&host, QView::KindMagnifier);
    auto* overview = new QView(&host, QView::KindOverview);
    mainView->setGeometry(0, 0, 200, 200);
    magnifier->setGeometry(200, 0, 200, 200);
    overview->setGeometry(400, 0, 200, 200);
    host.links.SetViews(mainView, magnifier, overview);
    host.links.SetVisibleRectLabel(&rectLabel);
    for (QView* v : {mainView, magnifier, overview})
        v->SetImage(&image);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    overview->ZoomToFit(QGraphicsView::AnchorViewCenter);
    // At scale 5 the magnifier would need scroll bars while the image is loaded, so their
    // disappearance afterwards is meaningful.
    magnifier->SetScale(5.0, QGraphicsView::AnchorViewCenter);
    // Lets the pending layout and update events run so the frame and scroll bars reach their
    // loaded state before the check.
    QApplication::processEvents();
    // Precondition: a frame exists while the image is loaded, otherwise the later emptiness check
    // would prove nothing.
    ASSERT_FALSE(overview->GetBorderRect().isEmpty());

    for (QView* v : {mainView, magnifier, overview})
        v->SetImage(&closed);
    QApplication::processEvents();
    EXPECT_TRUE(overview->GetBorderRect().isEmpty());
    EXPECT_FALSE(magnifier->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(magnifier->verticalScrollBar()->isVisible());
    EXPECT_EQ(rectLabel.text(), QStringLiteral("(0.00, 0.00) - (0.00, 0.00)"));

    // The wheel zooms nothing without an image.
    QSignalSpy scales(mainView, SIGNAL(SendScale(QView*, qreal)));
    const QPointF at(50, 50);
    QWheelEvent wheel(at, mainView->viewport()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(mainView->viewport(), &wheel);
    // No SendScale at all means the wheel neither zoomed nor re-announced the scale.
    EXPECT_EQ(scales.count(), 0);

    // The pointer over a closed view is nowhere in an image, and a press moves nothing.
    QSignalSpy moves(mainView, SIGNAL(SendMouseCoord(QView*, QPoint, QPoint, QPointF)));
    QWidget* vp = mainView->viewport();
    QMouseEvent move(QEvent::MouseMove, QPoint(5, 5), vp->mapToGlobal(QPoint(5, 5)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    ASSERT_EQ(moves.count(), 1);
    // Exactly one SendMouseCoord, whose image position (argument 3) is the outside marker (-1,
    // -1).
    EXPECT_EQ(moves.at(0).at(3).toPointF(), QPointF(-1, -1));
    // Counts the pixels of the overview that are exactly Qt::red. The test expects none, so no
    // frame is drawn for the closed image.
    const QImage shot = overview->viewport()->grab().toImage();
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            red += shot.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
    EXPECT_EQ(red, 0);
}

// In a 300x300 view at 100 % the 100x80 image leaves an empty area around it. The corner (3, 3)
// lies in that area and must be reported as outside.
TEST(QViewPointer, GreyAreaAroundTheImageIsOutside)
{
    QImage image = GreyImage(100, 80);
    QView view(nullptr, QView::KindMain);
    view.SetImage(&image);
    view.resize(300, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.ZoomOriginal(QGraphicsView::AnchorViewCenter);
    QSignalSpy spy(&view, SIGNAL(SendMouseCoord(QView*, QPoint, QPoint, QPointF)));
    QWidget* vp = view.viewport();
    const QPoint corner(3, 3);
    // A point well inside the image, mapped to the viewport, whose reported scene position must
    // come back within one pixel.
    const QPoint inside = view.mapFromScene(QPointF(40.5, 30.5));
    for (const QPoint& at : {corner, inside})
    {
        QMouseEvent move(QEvent::MouseMove, at, vp->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
    }
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(3).toPointF(), QPointF(-1, -1));
    const QPointF scenePos = spy.at(1).at(3).toPointF();
    EXPECT_NEAR(scenePos.x(), 40.5, 1.0);
    EXPECT_NEAR(scenePos.y(), 30.5, 1.0);
}

// The overview must refit its image on every resize, both growing and shrinking.
TEST(QViewOverview, EveryResizeFitsTheImageAgain)
{
    QImage image = GreyImage(400, 300);
    QView overview(nullptr, QView::KindOverview);
    overview.SetImage(&image);
    overview.resize(220, 180);
    overview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overview));
    QApplication::processEvents();
    // Fitting 400x300 into about 220x180 needs a scale below 1.
    const double small = overview.CurrentScale();
    EXPECT_LT(small, 1.0);
    overview.resize(440, 360);
    QApplication::processEvents();
    // Doubling both sides should roughly double the scale, so more than 1.5 times the small scale
    // is required.
    EXPECT_GT(overview.CurrentScale(), small * 1.5);
    const QRectF shown = overview.GetVisibleSceneRect();
    // The whole image width, 400, is in view after the refit.
    EXPECT_NEAR(shown.width(), 400.0, 1.0);
    overview.resize(220, 180);
    QApplication::processEvents();
    // Returning to the first size must give the same fitted scale to 1e-9, so the fit depends only
    // on the size and not on earlier zooms.
    EXPECT_NEAR(overview.CurrentScale(), small, 1e-9);
}

// A Leave event alone, without a shown window, must produce one SendMouseCoord with widget
// position (0, 0) and the outside marker.
TEST(QViewPointer, LeavingReportsOutside)
{
    QImage image = GreyImage(100, 80);
    QView view(nullptr, QView::KindMain);
    view.SetImage(&image);
    QSignalSpy spy(&view, SIGNAL(SendMouseCoord(QView*, QPoint, QPoint, QPointF)));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toPoint(), QPoint(0, 0));
    EXPECT_EQ(spy.at(0).at(3).toPointF(), QPointF(-1, -1));
}

// A vector view on a fresh document. ZoomToFit is expected to leave the scale at 1.0, and zooming,
// grabbing and resizing must complete without an image to work on.
TEST(QViewWithoutImage, DoesNothing)
{
    CVecDoc doc;
    QVecView view(nullptr, QView::KindMain, &doc);
    view.SetImage(doc.GetImage());
    view.resize(200, 150);
    view.ZoomToFit(QGraphicsView::AnchorViewCenter);
    EXPECT_DOUBLE_EQ(view.CurrentScale(), 1.0);
    view.ZoomIn(QGraphicsView::AnchorViewCenter);
    const QImage shot = view.viewport()->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    QView overview(nullptr, QView::KindOverview);
    overview.resize(120, 100);  // a resize refits only with an image
    overview.show();
    QApplication::processEvents();
}

// Shared setup for the painting tests: a 200x200 white document image in a 260x260 main view at
// 100 %, so the whole image is visible with a margin around it.
class QVecViewPaint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        doc.Image = QImage(200, 200, QImage::Format_RGB32);
        doc.Image.fill(Qt::white);
        view = std::make_unique<QVecView>(nullptr, QView::KindMain, &doc);
        view->SetImage(doc.GetImage());
        view->resize(260, 260);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->ZoomOriginal(QGraphicsView::AnchorViewCenter);
    }
    // Converting to RGB32 makes pixel comparisons independent of the format the grab happens to
    // return.
    QImage Shot() { return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Where a document point shows in the viewport.
    QPoint At(const C2DPoint& p)
    {
        // Maps a document point through SceneFromDocument and the viewport transform, then floors
        // it. This gives the viewport pixel that contains the point; for example, 100.7 maps to
        // pixel 100.
        const QPointF d = view->viewportTransform().map(QVecView::SceneFromDocument(p.x, p.y));
        return QPoint(int(std::floor(d.x())), int(std::floor(d.y())));
    }

    // Declared first, so it is constructed before the document and the view and destroyed after
    // them. The settings stay changed until the view is gone.
    CSettingsRestore restore;
    CVecDoc doc;
    // Held by pointer so the view is built in SetUp after the document's image is set. Declared
    // last, so it is destroyed before the document it points to.
    std::unique_ptr<QVecView> view;
};

TEST_F(QVecViewPaint, ArcIsDrawnWhereTheWritersPutIt)
{
    // Colour settings hold red in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
    AppSettings().ArcColor = 0x0000FF;  // red
    AppSettings().IsNativePolylinesColors = false;
    // Start angles in radians over several quadrants, one of them negative. Each arc spans 1.2
    // radians.
    const double starts[] = {0.3, 2.0, -2.5, 4.0};
    for (double start : starts)
    {
        doc.Arcs.clear();
        CVecArc arc(C2DPoint(100, 100), 60.0, start, start + 1.2, false);
        doc.Arcs.push_back(arc);
        const QImage shot = Shot();
        // The middle point is computed with the y axis pointing down. Its mirror about y = 100,
        // for example y = 60 mirrored to y = 140, must stay unpainted, so an arc drawn upside down
        // fails here.
        const C2DPoint mid = arc.MiddlePoint(ArcFrame::YDown);
        const C2DPoint mirrored(mid.x, 200.0 - mid.y);
        EXPECT_TRUE(ColourNear(shot, At(mid), Qt::red)) << "start " << start;
        EXPECT_FALSE(ColourNear(shot, At(mirrored), Qt::red)) << "start " << start;
        // The ends get radius 3, because the stroke around an arc's end point covers fewer pixels
        // than its middle.
        EXPECT_TRUE(ColourNear(shot, At(arc.StartPoint(ArcFrame::YDown)), Qt::red, 3));
        EXPECT_TRUE(ColourNear(shot, At(arc.EndPoint(ArcFrame::YDown)), Qt::red, 3));
    }
}

TEST_F(QVecViewPaint, TracedVectorsSitOnTheirPixels)
{
    // A three-pixel horizontal bar (rows 100..102) and a vertical one (columns 60..62),
    // traced by the engine: the centrelines must run through the middle rows and columns
    // of the raster as the view shows it, whatever the engine's own row numbering.
    QImage mono(200, 200, QImage::Format_Mono);
    // Entry 0 of the table is black and entry 1 is white. fill(1) makes the image white, and the
    // bars are set to entry 0, black.
    mono.setColorCount(2);
    mono.setColor(0, qRgb(0, 0, 0));
    mono.setColor(1, qRgb(255, 255, 255));
    mono.fill(1);
    for (int x = 40; x < 160; ++x)
        for (int y = 100; y < 103; ++y)
            mono.setPixel(x, y, 0);
    for (int y = 10; y < 80; ++y)
        for (int x = 60; x < 63; ++x)
            mono.setPixel(x, y, 0);
    doc.Image = mono;
    view->SetImage(doc.GetImage());
    AppSettings().PolyColor = 0xFF0000;  // blue
    AppSettings().IsNativePolylinesColors = false;
    // VecMode is not restored by the fixture, so it is saved, set to 0 for the tracing run, and
    // put back at once.
    const int vecMode = AppSettings().CurrentOptions.VecMode;
    AppSettings().CurrentOptions.VecMode = 0;
    doc.StartVectorizing();
    AppSettings().CurrentOptions.VecMode = vecMode;
    // At least one contour per bar is required before the pixel checks mean anything.
    ASSERT_GE(doc.Contours.size(), 2u);
    // Drops the view's cached vectors so the next paint uses the freshly traced contours.
    view->InvalidateVectorCache();

    // The mean viewport coordinate of the blue pixels along a row or column of the shot.
    auto blueMean = [](const QImage& shot, bool alongColumn, int at) {
        double sum = 0.0;
        int n = 0;
        const int length = alongColumn ? shot.height() : shot.width();
        for (int i = 0; i < length; ++i)
        {
            const QColor c = alongColumn ? shot.pixelColor(at, i) : shot.pixelColor(i, at);
            if (c == QColor(Qt::blue))
            {
                sum += i;
                ++n;
            }
        }
        // -1 when the line has no blue pixel at all. That value is far from any middle inside the
        // viewport, so the check then fails.
        return n == 0 ? -1.0 : sum / n;
    };
    // At scale 8 a raster pixel covers 8 screen pixels, so a tolerance of 1.5 screen pixels is
    // less than a quarter of a raster pixel. The bar's rows 100 to 102 have their middle at 101.5,
    // the centre of row 101.
    view->SetScale(8.0, QGraphicsView::AnchorViewCenter);
    view->centerOn(100, 101.5);
    QImage shot = Shot();
    const QPointF barMiddle = view->mapFromScene(QPointF(100, 101.5));
    // Scanning down the column at the bar's middle crosses the horizontal centreline; its mean row
    // must match where y = 101.5 is shown.
    EXPECT_NEAR(blueMean(shot, true, int(barMiddle.x())), barMiddle.y(), 1.5);
    view->centerOn(61.5, 45);
    shot = Shot();
    const QPointF postMiddle = view->mapFromScene(QPointF(61.5, 45));
    // Likewise, scanning along the row at the post's middle crosses the vertical centreline at x =
    // 61.5.
    EXPECT_NEAR(blueMean(shot, false, int(postMiddle.y())), postMiddle.x(), 1.5);
}

// An arc from 350° to 10° covers the 20° across zero. Drawn the long way round, through 340°, it
// would paint the points at 90° and 180°.
TEST_F(QVecViewPaint, ArcAcrossZeroSpansTwentyDegrees)
{
    AppSettings().ArcColor = 0x0000FF;
    const double deg = 3.141592653589793 / 180.0;
    CVecArc arc(C2DPoint(100, 100), 60.0, 350 * deg, 10 * deg, false);
    doc.Arcs.push_back(arc);
    const QImage shot = Shot();
    EXPECT_TRUE(ColourNear(shot, At(arc.PointAtAngle(0.0, ArcFrame::YDown)), Qt::red));
    EXPECT_FALSE(ColourNear(shot, At(arc.PointAtAngle(180 * deg, ArcFrame::YDown)), Qt::red));
    EXPECT_FALSE(ColourNear(shot, At(arc.PointAtAngle(90 * deg, ArcFrame::YDown)), Qt::red));
}

// A spline flag without enough control points: the test expects the points to be joined by
// straight segments. (100, 50) lies on the first segment and (180, 100) on the second.
TEST_F(QVecViewPaint, ShortSplineIsDrawnAsPolylineAndVectorsHideWithTheFlag)
{
    AppSettings().PolyColor = 0xFF0000;  // blue
    AppSettings().IsNativePolylinesColors = false;
    CVecCont c;
    c.Add(C2DPoint(20, 50));
    c.Add(C2DPoint(180, 50));
    c.Add(C2DPoint(180, 150));
    c.spline = true;
    c.ctrl.Add(C2DPoint(60, 50));  // three control points short of the four it needs
    doc.Contours.push_back(c);
    QImage shot = Shot();
    EXPECT_TRUE(ColourNear(shot, At(C2DPoint(100, 50)), Qt::blue));
    EXPECT_TRUE(ColourNear(shot, At(C2DPoint(180, 100)), Qt::blue));
    // With ShowVectors cleared, the same contour must leave no blue in the next shot.
    doc.ShowVectors = false;
    shot = Shot();
    EXPECT_FALSE(ColourNear(shot, At(C2DPoint(100, 50)), Qt::blue));
}

// A closed, filled 120x120 square with a green fill colour, checked at its centre with no
// tolerance radius.
TEST_F(QVecViewPaint, FilledPolygonAndFrameSetting)
{
    AppSettings().PolyColor = 0xFF0000;
    CVecCont c;
    for (C2DPoint p : {C2DPoint(40, 40), C2DPoint(160, 40), C2DPoint(160, 160), C2DPoint(40, 160), C2DPoint(40, 40)})
        c.Add(p);
    c.closed = c.filled = true;
    c.color = 0x00FF00;  // green fill
    doc.Contours.push_back(c);
    AppSettings().IsFrame = false;
    EXPECT_TRUE(ColourNear(Shot(), At(C2DPoint(100, 100)), Qt::green, 0));
    AppSettings().IsFrame = true;
    // With IsFrame set, the centre shows the white image, so the fill is not painted and only the
    // outline remains.
    EXPECT_TRUE(ColourNear(Shot(), At(C2DPoint(100, 100)), Qt::white, 0));
}

// The table is the reverse of the tracing test: entry 0 is white and entry 1 is black. The upper
// 100 rows are set to entry 1, black ink, and the lower rows stay at entry 0, white paper.
TEST_F(QVecViewPaint, MonoRasterShowsSettingColoursAndKeepsItsOwnTable)
{
    QImage mono(200, 200, QImage::Format_Mono);
    mono.setColorCount(2);
    mono.setColor(0, qRgb(255, 255, 255));  // entry 0 white, entry 1 black
    mono.setColor(1, qRgb(0, 0, 0));
    mono.fill(0);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            mono.setPixel(x, y, 1);
    doc.Image = mono;
    view->SetImage(doc.GetImage());
    AppSettings().RasterFgColor = 0x0000FF;  // red ink
    AppSettings().RasterBgColor = 0x00FF00;  // green paper
    // The cache key changes when the image's data is modified, so an unchanged key shows the view
    // painted without writing to the document's image.
    const qint64 key = doc.Image.cacheKey();
    const QImage shot = Shot();
    // Ink is shown in the foreground setting's red and paper in the background setting's green,
    // while the image's own table keeps white and black.
    EXPECT_TRUE(ColourNear(shot, At(C2DPoint(100, 50)), Qt::red, 0));
    EXPECT_TRUE(ColourNear(shot, At(C2DPoint(100, 150)), Qt::green, 0));
    EXPECT_EQ(doc.Image.color(0), qRgb(255, 255, 255));
    EXPECT_EQ(doc.Image.color(1), qRgb(0, 0, 0));
    EXPECT_EQ(doc.Image.cacheKey(), key);
    // A changed image is shown changed: the cached pixmap follows the image.
    doc.Image.fill(1);
    EXPECT_TRUE(ColourNear(Shot(), At(C2DPoint(100, 150)), Qt::red, 0));
}

TEST_F(QVecViewPaint, HugeRasterIsShownPartByPart)
{
    QImage mono(9000, 8000, QImage::Format_Mono);  // 72 megapixels: cached around the part shown
    mono.setColorCount(2);
    mono.setColor(0, qRgb(0, 0, 0));
    mono.setColor(1, qRgb(255, 255, 255));
    mono.fill(1);
    // A 100x100 black square near the far corner, at x 8000 to 8099 and y 7000 to 7099. Centred
    // there, the square shows red; centred near the origin, the white paper shows green.
    for (int y = 7000; y < 7100; ++y)
        for (int x = 8000; x < 8100; ++x)
            mono.setPixel(x, y, 0);
    doc.Image = mono;
    view->SetImage(doc.GetImage());
    AppSettings().RasterFgColor = 0x0000FF;
    AppSettings().RasterBgColor = 0x00FF00;
    view->centerOn(8050, 7050);
    EXPECT_TRUE(ColourNear(Shot(), At(C2DPoint(8050, 7050)), Qt::red, 0));
    view->centerOn(100, 100);
    EXPECT_TRUE(ColourNear(Shot(), At(C2DPoint(100, 100)), Qt::green, 0));
}

TEST_F(QVecViewPaint, ImageWithAlphaStaysOnItsPixelsAtHighZoom)
{
    // A checkerboard of white and half-transparent black: every screen pixel must show the
    // image pixel under it, also zoomed in far from where the cached part begins.
    QImage img(600, 300, QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, (x + y) % 2 != 0 ? qRgba(255, 255, 255, 255) : qRgba(0, 0, 0, 128));
    doc.Image = img;
    doc.ShowVectors = false;
    view->SetImage(doc.GetImage());
    // High zooms at three centres. Two of the centres lie far from the image middle where the 100
    // % cache is made.
    const struct
    {
        double scale;
        QPointF centre;
    } cases[] = {{20.0, QPointF(470.0, 250.0)}, {25.0, QPointF(300.0, 150.0)}, {25.0, QPointF(480.0, 270.0)}};
    for (const auto& k : cases)
    {
        view->ZoomOriginal(QGraphicsView::AnchorViewCenter);
        view->centerOn(300.0, 150.0);
        ASSERT_FALSE(Shot().isNull());  // caches a large part at 100%
        view->SetScale(k.scale, QGraphicsView::AnchorViewCenter);
        view->centerOn(k.centre);
        const QImage shot = Shot();
        // Each screen pixel's centre, at x + 0.5 and y + 0.5, is mapped back into the image and
        // floored to an image pixel. Its parity says whether that pixel is white. Half-transparent
        // black blended over any background is not pure white, so a pixel that is white when it
        // should not be, or the reverse, counts as wrong.
        const QTransform toImage = view->viewportTransform().inverted();
        int wrong = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
            {
                const QPointF p = toImage.map(QPointF(x + 0.5, y + 0.5));
                const QPoint pixel(int(std::floor(p.x())), int(std::floor(p.y())));
                // Screen pixels that fall outside the image show the background and are not
                // checked.
                if (!img.rect().contains(pixel))
                    continue;
                const bool white = (pixel.x() + pixel.y()) % 2 != 0;
                wrong += (shot.pixel(x, y) == qRgb(255, 255, 255)) != white ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0) << "scale " << k.scale << " at " << k.centre.x() << ", " << k.centre.y();
    }
}

TEST_F(QVecViewPaint, SharedCopyKeepsTheCachedRasterAndAnotherImageDropsIt)
{
    // The first shot fills the raster cache, so a non-empty cached size is the starting state.
    ASSERT_FALSE(Shot().isNull());
    ASSERT_FALSE(view->CachedRasterSize().isEmpty());
    // Same pixels in another image object (a file is being read in place of the
    // document's image): the cache stays and the view still shows the image.
    QImage shared = doc.Image;
    view->SetImage(&shared);
    EXPECT_FALSE(view->CachedRasterSize().isEmpty());
    EXPECT_TRUE(ColourNear(Shot(), At(C2DPoint(100, 100)), Qt::white, 0));
    // Other pixels: the cache goes, and the view shows the new image.
    QImage other = doc.Image.copy();
    other.fill(Qt::black);
    view->SetImage(&other);
    EXPECT_TRUE(view->CachedRasterSize().isEmpty());
    EXPECT_TRUE(ColourNear(Shot(), At(C2DPoint(100, 100)), Qt::black, 0));
    // Going back to the document's image must show white again, although the cache was dropped.
    view->SetImage(doc.GetImage());
    EXPECT_TRUE(ColourNear(Shot(), At(C2DPoint(100, 100)), Qt::white, 0));
}

// A blue line across the middle must appear in the main view but not in an overview on the same
// document.
TEST_F(QVecViewPaint, OverviewNeverShowsVectors)
{
    AppSettings().PolyColor = 0xFF0000;
    CVecCont c;
    c.Add(C2DPoint(0, 100));
    c.Add(C2DPoint(200, 100));
    doc.Contours.push_back(c);
    QVecView overview(nullptr, QView::KindOverview, &doc);
    overview.SetImage(doc.GetImage());
    overview.resize(200, 200);
    overview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overview));
    overview.ZoomToFit(QGraphicsView::AnchorViewCenter);
    const QImage shot = overview.viewport()->grab().toImage();
    const QPoint p = overview.mapFromScene(QPointF(100, 100));
    // The point where the line would lie, with a radius of 1, must hold no blue in the overview's
    // shot.
    EXPECT_FALSE(ColourNear(shot, p, Qt::blue, 1));
    EXPECT_TRUE(ColourNear(Shot(), At(C2DPoint(100, 100)), Qt::blue, 1));
}

TEST_F(QVecViewPaint, SplineFollowsItsControlPoints)
{
    AppSettings().PolyColor = 0xFF0000;
    CVecCont c;
    c.Add(C2DPoint(20, 150));
    c.Add(C2DPoint(180, 150));
    c.ctrl.Add(C2DPoint(20, 30));
    c.ctrl.Add(C2DPoint(180, 30));
    c.spline = true;
    doc.Contours.push_back(c);
    const QImage shot = Shot();
    // The cubic's middle: 1/8 P0 + 3/8 C1 + 3/8 C2 + 1/8 P1 = (100, 60).
    EXPECT_TRUE(ColourNear(shot, At(C2DPoint(100, 60)), Qt::blue, 1));
    // The straight chord between the two end points, at y = 150, must stay free of blue within 3
    // pixels.
    EXPECT_FALSE(ColourNear(shot, At(C2DPoint(100, 150)), Qt::blue, 3));  // not the chord
}

// Counts blue pixels in the 17 rows around the line at its middle column. The test expects 1 at
// scales 0.5 and 1.0 and 3 at scale 3.7, so the line never gets thinner than one screen pixel.
TEST_F(QVecViewPaint, PenWidthFollowsTheScale)
{
    AppSettings().PolyColor = 0xFF0000;
    CVecCont c;
    c.Add(C2DPoint(10, 100));
    c.Add(C2DPoint(190, 100));
    doc.Contours.push_back(c);
    const struct
    {
        double scale;
        int thickness;
    } cases[] = {{0.5, 1}, {1.0, 1}, {3.7, 3}};
    for (const auto& k : cases)
    {
        view->SetScale(k.scale, QGraphicsView::AnchorViewCenter);
        view->centerOn(100, 100);
        const QImage shot = Shot();
        const QPoint p = At(C2DPoint(100, 100));
        int n = 0;
        for (int y = p.y() - 8; y <= p.y() + 8; ++y)
            n += shot.rect().contains(p.x(), y) && shot.pixelColor(p.x(), y) == QColor(Qt::blue) ? 1 : 0;
        EXPECT_EQ(n, k.thickness) << "scale " << k.scale;
    }
}

// The snake has 100 rows of 41 points at y = 1, 3, ..., 199, running alternately left and right.
// That makes 4100 points and 4099 segments: 4000 along the rows and 99 joining them.
TEST_F(QVecViewPaint, ZoomedInOnlyTheVisiblePiecesOfALongContourAreDrawn)
{
    // One contour snaking over the whole image, every other row, in steps of 5 pixels: at
    // a high zoom nearly all of its lines are out of sight and must not reach the painter.
    AppSettings().PolyColor = 0xFF0000;
    AppSettings().IsNativePolylinesColors = false;
    CVecCont snake;
    for (int row = 0; row < 100; ++row)
        for (int k = 0; k <= 40; ++k)
            snake.Add(C2DPoint(row % 2 == 0 ? 5.0 * k : 200.0 - 5.0 * k, 2.0 * row + 1.0));
    doc.Contours.push_back(snake);
    const size_t segments = size_t(snake.NumPoints() - 1);
    for (double scale : {8.0, 25.0})
    {
        view->SetScale(scale, QGraphicsView::AnchorViewCenter);
        view->centerOn(100, 100);
        const QImage shot = Shot();
        // Row 50 runs at y = 101 through the view's centre, so blue must be drawn there.
        EXPECT_TRUE(ColourNear(shot, At(C2DPoint(100, 101)), Qt::blue, 0)) << "scale " << scale;
        // The viewport shows at most 260 / scale + 2 pixels each way: a few rows of a few lines.
        const double shown = 260.0 / scale + 2.0;
        // Rows are 2 pixels apart and points 5 apart. At scale 8, shown is 34.5, giving (17.25 +
        // 2) * (6.9 + 3), about 190 lines. At scale 25, shown is 12.4, giving (6.2 + 2) * (2.48 +
        // 3), about 44 lines. Both are far below 4099.
        const size_t visibleBound = size_t((shown / 2.0 + 2.0) * (shown / 5.0 + 3.0));
        EXPECT_LE(view->LinesPainted(), visibleBound) << "scale " << scale << " of " << segments;
    }
}

// Clearing the list and adding a moved contour must show up in the next shot without
// InvalidateVectorCache, unlike the in-place edit in the next test.
TEST_F(QVecViewPaint, NewContoursReplaceTheOldOnes)
{
    AppSettings().PolyColor = 0xFF0000;
    CVecCont c;
    c.Add(C2DPoint(10, 50));
    c.Add(C2DPoint(190, 50));
    doc.Contours.push_back(c);
    EXPECT_TRUE(ColourNear(Shot(), At(C2DPoint(100, 50)), Qt::blue, 0));
    doc.Contours.clear();
    c[0] = C2DPoint(10, 150);
    c[1] = C2DPoint(190, 150);
    doc.Contours.push_back(c);
    const QImage shot = Shot();
    EXPECT_FALSE(ColourNear(shot, At(C2DPoint(100, 50)), Qt::blue, 0));
    EXPECT_TRUE(ColourNear(shot, At(C2DPoint(100, 150)), Qt::blue, 0));
}

TEST_F(QVecViewPaint, EditInsideTheListShowsAfterInvalidation)
{
    AppSettings().PolyColor = 0xFF0000;
    CVecCont c;
    c.Add(C2DPoint(10, 20));
    c.Add(C2DPoint(190, 20));
    // Placed in the list to show that a point-less contour neither draws nor stops the contours
    // after it from drawing.
    CVecCont empty;  // a contour without points draws nothing and disturbs nothing
    for (int i = 0; i < 3; ++i)
        doc.Contours.push_back(c);
    doc.Contours.push_back(empty);
    doc.Contours.push_back(c);
    // The second contour in the list. It is edited before the first shot, so the first paint
    // already shows it at y = 120.
    auto middle = std::next(doc.Contours.begin());
    (*middle)[0] = C2DPoint(10, 120);
    (*middle)[1] = C2DPoint(190, 120);
    EXPECT_TRUE(ColourNear(Shot(), At(C2DPoint(100, 120)), Qt::blue, 0));
    (*middle)[0] = C2DPoint(10, 170);
    (*middle)[1] = C2DPoint(190, 170);
    // The edit to y = 170 changes a contour in place, so the cache is invalidated before the next
    // shot is taken.
    view->InvalidateVectorCache();
    const QImage shot = Shot();
    EXPECT_FALSE(ColourNear(shot, At(C2DPoint(100, 120)), Qt::blue, 0));
    EXPECT_TRUE(ColourNear(shot, At(C2DPoint(100, 170)), Qt::blue, 0));
}

// At four scales the view is scrolled to its far corner. The contours along the last row and
// column of the 800x800 image must be drawn on the viewport's last row and column.
TEST_F(QVecViewPaint, ContoursAlongTheFarImageEdgesShowWhenScrolledThere)
{
    // Scrolled to the far corner, the image's last row and column are the viewport's last
    // row and column; the contours traced along them must be drawn there too.
    QImage big(800, 800, QImage::Format_RGB32);
    big.fill(Qt::white);
    doc.Image = big;
    view->SetImage(doc.GetImage());
    AppSettings().PolyColor = 0xFF0000;  // blue
    AppSettings().IsNativePolylinesColors = false;
    CVecCont bottom, right;
    bottom.Add(C2DPoint(0.5, 799.5));
    bottom.Add(C2DPoint(799.5, 799.5));
    right.Add(C2DPoint(799.5, 0.5));
    right.Add(C2DPoint(799.5, 799.5));
    doc.Contours.push_back(bottom);
    doc.Contours.push_back(right);
    for (double scale : {1.0, 0.75, 0.5, 0.37})
    {
        view->SetScale(scale, QGraphicsView::AnchorViewCenter);
        QApplication::processEvents();  // the scroll bars come with the next layout
        // Both scroll bars are set to their maxima, which shows the bottom-right corner of the
        // image.
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        const QImage shot = Shot();
        const QPoint corner = At(C2DPoint(799.5, 799.5));
        // The centre of pixel (799, 799) must map to the viewport's last pixel, otherwise the
        // counts below would scan the wrong row and column.
        ASSERT_EQ(corner, QPoint(shot.width() - 1, shot.height() - 1)) << "scale " << scale;
        int alongRow = 0, alongColumn = 0;
        for (int x = 0; x < shot.width(); ++x)
            alongRow += shot.pixelColor(x, corner.y()) == QColor(Qt::blue) ? 1 : 0;
        for (int y = 0; y < shot.height(); ++y)
            alongColumn += shot.pixelColor(corner.x(), y) == QColor(Qt::blue) ? 1 : 0;
        // More than half the row and half the column must be blue, so both contours are drawn
        // across the visible part and not only near the corner.
        EXPECT_GT(alongRow, shot.width() / 2) << "scale " << scale << ", row " << corner.y();
        EXPECT_GT(alongColumn, shot.height() / 2) << "scale " << scale << ", column " << corner.x();
    }
}

TEST(DrawThinLines, LastRowAndColumnAreInside)
{
    // An end lands on the pixel it lies in, so everything in [0, w) x [0, h) is drawn,
    // the far half of the last row and column included.
    const struct
    {
        QLineF line;
        QPoint first, last;
    } cases[] = {
        {QLineF(0.5, 9.5, 19.5, 9.5), {0, 9}, {19, 9}},      // along the last row's centres
        {QLineF(19.5, 0.5, 19.5, 9.5), {19, 0}, {19, 9}},    // along the last column's centres
        {QLineF(3.0, 9.9, 8.0, 9.9), {3, 9}, {8, 9}},        // near the bottom edge
        {QLineF(-5.0, 9.7, 30.0, 9.7), {0, 9}, {19, 9}},     // clipped on both sides
        {QLineF(19.99, -3.0, 19.99, 40.0), {19, 0}, {19, 9}}, // clipped at top and bottom
    };
    for (const auto& k : cases)
    {
        // A 20x10 transparent image, so any pixel the line reaches differs from the background.
        QImage img(20, 10, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        // One line in red, with a pixel ratio of 1.0, meaning line coordinates equal image pixels.
        DrawThinLines(img, &k.line, 1, qRgb(255, 0, 0), 1.0);
        EXPECT_EQ(img.pixel(k.first), qRgb(255, 0, 0)) << k.line.y1() << " " << k.line.x1();
        EXPECT_EQ(img.pixel(k.last), qRgb(255, 0, 0)) << k.line.y1() << " " << k.line.x1();
    }
}

TEST(DrawThinLines, EndsIncludedClippedAndBadInputSkipped)
{
    QImage img(20, 10, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    // Four inputs. The first is a slightly sloped short line. The second is a horizontal line far
    // longer than the image. The third has a NaN coordinate, and the fourth lies wholly outside
    // the image.
    const QLineF lines[] = {QLineF(2.2, 1.7, 6.9, 1.2), QLineF(-100, 5.5, 500, 5.5),
                            QLineF(qQNaN(), 0, 3, 3), QLineF(30, 30, 40, 40)};
    DrawThinLines(img, lines, 4, qRgb(255, 0, 0), 1.0);
    // The sloped line spans x from 2.2 to 6.9 with y between 1.7 and 1.2, so pixels 2 to 6 of row
    // 1 are painted. Pixels 1 and 7 must stay transparent, so the ends are included but not
    // extended.
    for (int x = 2; x <= 6; ++x)
        EXPECT_EQ(img.pixel(x, 1), qRgb(255, 0, 0)) << x;
    EXPECT_EQ(qAlpha(img.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(img.pixel(7, 1)), 0);
    // The long line at y = 5.5 is clipped to all 20 pixels of row 5.
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(img.pixel(x, 5), qRgb(255, 0, 0)) << x;
    // The NaN line touches nothing; (0, 9) stays transparent.
    EXPECT_EQ(qAlpha(img.pixel(0, 9)), 0);
    // Double pixel ratio: the same line lands on twice the coordinates.
    QImage big(40, 20, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    // Only the first line is drawn, at ratio 2. Its start (2.2, 1.7) lands at (4.4, 3.4), so pixel
    // (5, 3) just past it is blue.
    DrawThinLines(big, lines, 1, qRgb(0, 0, 255), 2.0);
    EXPECT_EQ(big.pixel(5, 3), qRgb(0, 0, 255));
    QImage mono(8, 8, QImage::Format_Mono);
    mono.fill(0);
    // The copy shares the mono image's data until the mono image is written, so it keeps the old
    // pixels. The comparison shows that DrawThinLines leaves a Format_Mono image unchanged.
    const QImage before = mono;
    DrawThinLines(mono, lines, 2, qRgb(255, 255, 255), 1.0);
    EXPECT_EQ(mono, before);
}

#include "test_views.moc"
