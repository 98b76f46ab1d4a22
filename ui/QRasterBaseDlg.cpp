/*
 * Base for raster filter dialogs: a source view and a preview of one image side by side, with zoom
 * buttons and a scale readout between them and a parameter grid below. OK runs ApplyFilter on a
 * copy, inside the work runner when one is set, and writes back and pushes undo only on a non-null
 * result. CatchScale and CatchImageVisibleRect keep both views at one scale and scroll position.
 */
#include "ui/QRasterBaseDlg.h"

#include <QGridLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <cmath>
#include <new>
#include <utility>

#include "app/CUndoStack.h"
#include "ui/CRasterDestView.h"
#include "ui/QView.h"
#include "ui/UiResources.h"

QRasterBaseDlg::QRasterBaseDlg(QWidget* parent) : QDialog(parent, Qt::WindowFlags())
{
    EnsureUiResources();
    m_mainGrid = new QGridLayout(this);
    // This layout has no parent yet; it becomes owned once it is added to the main grid at row 10.
    m_paramGrid = new QGridLayout();

    m_sourceView = new QView(this, QView::KindMain);
    m_destView = new CRasterDestView(this);
    m_sourceView->SetMinScale(0.25);
    m_destView->SetMinScale(0.25);

    m_zoomIn = new QPushButton(QIcon(QStringLiteral(":/images/win/zoomin.png")), QString(), this);
    m_zoomIn->setToolTip(QStringLiteral("Zoom In"));
    // The zoom buttons act on the source view only; CatchScale carries the new scale over to the
    // preview.
    connect(m_zoomIn, SIGNAL(clicked()), this, SLOT(OnViewZoomIn()));
    m_zoomOut = new QPushButton(QIcon(QStringLiteral(":/images/win/zoomout.png")), QString(), this);
    connect(m_zoomOut, SIGNAL(clicked()), this, SLOT(OnViewZoomOut()));
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setAutoDefault(true);
    connect(m_ok, SIGNAL(clicked()), this, SLOT(OnOK()));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(m_cancel, SIGNAL(clicked()), this, SLOT(reject()));

    m_sourceLabel = new QLabel(QStringLiteral("Source image:"), this);
    m_destLabel = new QLabel(QStringLiteral("Dest. image:"), this);
    m_scaleLabel = new QLabel(QStringLiteral("Scale:"), this);
    m_scaleValue = new QLabel(QStringLiteral("100%"), this);
    m_scaleLabel->setAlignment(Qt::AlignCenter);
    m_scaleValue->setAlignment(Qt::AlignCenter);

    m_mainGrid->addWidget(m_sourceLabel, 0, 0);
    m_mainGrid->addWidget(m_destLabel, 0, 4);
    m_mainGrid->setRowStretch(0, 0);
    m_mainGrid->addWidget(m_sourceView, 1, 0, 8, 1);
    m_mainGrid->addWidget(m_destView, 1, 4, 8, 1);
    m_mainGrid->addWidget(m_scaleLabel, 2, 2);
    m_mainGrid->addWidget(m_scaleValue, 3, 2);
    m_mainGrid->addWidget(m_zoomIn, 5, 2);
    m_mainGrid->addWidget(m_zoomOut, 7, 2);
    m_mainGrid->setRowStretch(8, 30);
    m_mainGrid->addLayout(m_paramGrid, 10, 0, 1, 5);
    m_mainGrid->setRowStretch(10, 70);
    m_mainGrid->addWidget(m_ok, 12, 0, 1, 2, Qt::AlignRight);
    m_mainGrid->addWidget(m_cancel, 12, 3, 1, 2, Qt::AlignLeft);
}

QRasterBaseDlg::~QRasterBaseDlg() = default;

// The base version leaves the copy unchanged and reports 0.
int QRasterBaseDlg::ApplyFilter(QImage*) { return 0; }

int QRasterBaseDlg::SetImage(QImage* image)
{
    // The preview is asked first; if it refuses, the source view is never given the image and 1 is
    // returned.
    if (m_destView->SetImage(image) != 0 || m_sourceView->SetImage(image) != 0)
        return 1;
    if (image == nullptr || image->isNull())
        return 0;
    m_sourceView->ZoomOriginal(QGraphicsView::AnchorViewCenter);
    const QRect r = image->rect();
    // Integer halves of the inclusive rect: a 100 by 50 image has right 99 and bottom 49, so it
    // centres on (49, 24).
    m_sourceView->centerOn(QPointF((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2));
    return 0;
}

void QRasterBaseDlg::SetMargin(int pixels) { m_destView->SetMargin(pixels); }

void QRasterBaseDlg::UpdateDestView() { m_destView->InvalidatePreview(); }

// Any view other than the two gets null, which the catch handlers treat as nothing to follow.
QView* QRasterBaseDlg::GetOtherView(QView* view) const
{
    if (view == m_sourceView)
        return m_destView;
    if (view == m_destView)
        return m_sourceView;
    return nullptr;
}

void QRasterBaseDlg::OnViewZoomIn() { m_sourceView->ZoomIn(QGraphicsView::AnchorViewCenter); }

void QRasterBaseDlg::OnViewZoomOut() { m_sourceView->ZoomOut(QGraphicsView::AnchorViewCenter); }

void QRasterBaseDlg::OnOK()
{
    QImage* image = m_destView->GetImage();
    if (image == nullptr || image->isNull())
    {
        accept();
        return;
    }
    if (m_runner)
    {
        // Closed first: its preview must not filter beside the step, and the window
        // behind repaints the image as it was until the result is taken over.
        setResult(QDialog::Accepted);
        hide();
    }
    // The filter works on a copy, shared until it writes, and the step is pushed only once
    // it has given a result: a filter that runs out of memory (a null result, or
    // std::bad_alloc) leaves the image and the undo history as they were.
    QImage work = *image;
    // The flag outlives the dialog, so the caller can tell a failed filter from Cancel, since both
    // reject.
    m_filterFailed = !FilterCopy(work);
    if (m_filterFailed)
    {
        reject();
        return;
    }
    // The step records the image as it was before filtering, and a push function that is set takes
    // precedence over the undo stack.
    if (m_undoPush)
        m_undoPush(*image);
    else if (m_undo != nullptr)
        m_undo->PushImage(*image, false);
    *image = std::move(work);
    accept();
}

bool QRasterBaseDlg::FilterCopy(QImage& work)
{
    // The copy is captured by reference, so whatever the runner does, the result lands in the
    // caller's work image.
    const auto filter = [this, &work]() { ApplyFilter(&work); };
    try
    {
        if (m_runner)
            m_runner(filter);
        else
            filter();
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // A filter that throws nothing but leaves a null image has also failed.
    return !work.isNull();
}

int QRasterBaseDlg::CatchScale(QView* pSenderView, qreal scale)
{
    if (pSenderView == nullptr)
        return 0;
    // Each button stays enabled only while the sender can still move that way, so at its maximum
    // scale Zoom In greys out.
    m_zoomIn->setEnabled(pSenderView->MaxScale() > scale);
    m_zoomOut->setEnabled(pSenderView->MinScale() < scale);
    QView* other = GetOtherView(pSenderView);
    // The other view is rescaled only when the ratio differs by more than 0.001%, so a repeated
    // call at the scale it already has changes nothing; a zero scale is skipped to avoid dividing
    // by it.
    if (other != nullptr && scale != 0.0 && std::fabs(other->CurrentScale() / scale - 1.0) > 0.00001)
        other->SetScale(scale, QGraphicsView::AnchorViewCenter);
    // The scale is truncated, not rounded, so 0.999 shows 99%.
    m_scaleValue->setText(QString::asprintf("%d%%", int(scale * 100.0)));
    return 0;
}

int QRasterBaseDlg::CatchImageVisibleRect(QView* pSenderView, QRectF)
{
    QView* other = GetOtherView(pSenderView);
    if (other == nullptr)
        return 0;
    // Positions are copied as raw scroll bar values; the rect argument is not used.
    QScrollBar* ov = other->verticalScrollBar();
    QScrollBar* oh = other->horizontalScrollBar();
    const int v = pSenderView->verticalScrollBar()->value();
    const int h = pSenderView->horizontalScrollBar()->value();
    // Only a real move of the other view is kept from echoing back; a view that does not
    // move must announce its own next scroll.
    if (ov->value() == v && oh->value() == h)
        return 0;
    other->SuppressNextAnnouncement();
    if (ov->value() != v)
        ov->setValue(v);
    if (oh->value() != h)
        oh->setValue(h);
    return 0;
}
