#pragma once
// The base of the raster dialogs: the image as it is on the left, the same visible part
// through the dialog's filter on the right, both zoomed and scrolled together; a grid for
// the subclass's parameters; OK filters a copy of the image, pushes the image onto the undo
// history and takes the filtered copy over; Cancel leaves it untouched.
#include <QDialog>
#include <QRectF>
#include <functional>

class CRasterDestView;
class CUndoStack;
class QGridLayout;
class QImage;
class QLabel;
class QPushButton;
class QView;

class QRasterBaseDlg : public QDialog
{
    Q_OBJECT

public:
    explicit QRasterBaseDlg(QWidget* parent);
    ~QRasterBaseDlg() override;

    // Runs the dialog's filter on the image in place with the current parameters.
    virtual int ApplyFilter(QImage* image);
    // Builds the subclass's parameter controls into the parameter grid.
    virtual int CreateControls() = 0;

    // Both views show the image (not owned; it must outlive the dialog's use of it).
    int SetImage(QImage* image);
    void SetUndoStack(CUndoStack* undo) { m_undo = undo; }
    // Records OK's undo step in place of a plain image push, for a document that keeps
    // more in the step than the image (the vectors traced from it). Unset: the image alone.
    using UndoPush = std::function<void(const QImage& before)>;
    void SetUndoPush(UndoPush push) { m_undoPush = std::move(push); }
    // Runs OK's filtering of the whole image; the window runs it off the GUI thread. Unset:
    // on the calling thread.
    using WorkRunner = std::function<void(const std::function<void()>&)>;
    void SetWorkRunner(WorkRunner runner) { m_runner = std::move(runner); }
    CUndoStack* UndoStack() const { return m_undo; }
    // OK found no memory for the filtered image: the dialog was rejected and the image and
    // the undo history were left as they were.
    bool FilterFailed() const { return m_filterFailed; }
    void SetMargin(int pixels);
    // The parameters changed: the preview follows.
    void UpdateDestView();
    QView* GetOtherView(QView* view) const;

    QView* SourceView() const { return m_sourceView; }
    CRasterDestView* DestView() const { return m_destView; }
    QPushButton* ZoomInButton() const { return m_zoomIn; }
    QPushButton* ZoomOutButton() const { return m_zoomOut; }
    QLabel* ScaleLabel() const { return m_scaleValue; }

public slots:
    void OnViewZoomIn();
    void OnViewZoomOut();
    virtual void OnOK();
    int CatchImageVisibleRect(QView* pSenderView, QRectF imageRect);
    int CatchScale(QView* pSenderView, qreal scale);

protected:
    QGridLayout* ParamGrid() const { return m_paramGrid; }

private:
    // Filters the copy (through the work runner when there is one); false when the filter
    // ran out of memory.
    bool FilterCopy(QImage& work);

    QGridLayout* m_mainGrid = nullptr;
    QGridLayout* m_paramGrid = nullptr;
    CUndoStack* m_undo = nullptr;
    UndoPush m_undoPush;
    WorkRunner m_runner;
    bool m_filterFailed = false;
    QView* m_sourceView = nullptr;
    QLabel* m_sourceLabel = nullptr;
    CRasterDestView* m_destView = nullptr;
    QLabel* m_destLabel = nullptr;
    QPushButton* m_zoomIn = nullptr;
    QPushButton* m_zoomOut = nullptr;
    QLabel* m_scaleLabel = nullptr;
    QLabel* m_scaleValue = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
