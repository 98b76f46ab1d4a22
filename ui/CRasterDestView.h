#pragma once
// The right-hand view of a raster dialog: the same part of the image as the source view,
// run through the dialog's filter. Only the visible part plus a margin is filtered, and
// only again when the visible part, the margin, the image or a parameter changed.
#include <QImage>
#include <QRect>
#include <QTimer>

#include "ui/QView.h"

class QRasterBaseDlg;

class CRasterDestView : public QView
{
    Q_OBJECT

public:
    explicit CRasterDestView(QRasterBaseDlg* dialog);
    ~CRasterDestView() override;

    void SetMargin(int pixels);
    int Margin() const { return m_margin; }
    // A parameter changed: the preview is filtered again once the event loop comes round,
    // however many changes arrive before that.
    void InvalidatePreview();

    // How often the filter has run for the preview (the cost the caching saves).
    int FilterRuns() const { return m_filterRuns; }
    // The area of the image the current preview was filtered from.
    QRect PreviewSourceRect() const { return m_previewRect; }
    const QImage& PreviewImage() const { return m_preview; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The image area to filter for the visible rectangle: grown by the margin, aligned
    // outward to whole pixels and clipped to the image.
    QRect SourceArea() const;
    void RefreshPreview(const QRect& area);

    int m_margin = 3;
    QImage m_preview;
    QImage m_previewShown;  // the preview in a format the painter draws fast
    QRasterBaseDlg* m_dialog = nullptr;
    QTimer m_refreshTimer;

    QRect m_previewRect;
    const QImage* m_previewSource = nullptr;
    qint64 m_previewImageKey = 0;
    quint64 m_previewParams = 0;
    quint64 m_params = 1;
    int m_filterRuns = 0;
};
