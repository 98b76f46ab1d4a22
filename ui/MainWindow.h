#pragma once
// The application's one top-level window: it owns the document, the menus and tool bar,
// the status-bar texts, the three vector views in their splitters and the side panel
// dock. Commands arrive as slots (menu actions, side-panel buttons) and nearly all end in
// LoadFile or UpdateViews. The window also answers the application core's questions
// (warnings, DXF options, progress) through CAppUi.
//
// Every file dialog, message box and modal dialog the window opens goes through one of
// three virtual prompts, so that a test can answer them without a modal event loop.
#include <QByteArray>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>

#include "app/CAppUi.h"
#include "app/CVecDoc.h"
#include "ui/CViewCoordinator.h"

class QAction;
class QDialog;
class QGraphicsView;
class QMenu;
class QProgressBar;
class QSidePanel;
class QSplitter;
class QToolBar;
class QVecView;
class QView;

class MainWindow : public QMainWindow, public CAppUi
{
    Q_OBJECT

public:
    // What a file dialog is asked for; filterSuffixes holds one default suffix per filter
    // of `filter`, in the same order, so that a name typed without a suffix gets the one of
    // the chosen filter.
    struct FileDialogRequest
    {
        bool save = false;
        QString caption;
        QString directory;  // a folder, or a file name to offer
        QString filter;
        QStringList filterSuffixes;
        QFileDialog::Options options;
        QByteArray state;  // the dialog state saved the last time, may be empty
    };
    // The user's answer: an empty file name means cancelled.
    struct FileDialogAnswer
    {
        QString fileName;
        QString selectedFilter;
        QByteArray state;
    };

    explicit MainWindow(QWidget* parent = nullptr);
    // Writes the settings object to its store.
    ~MainWindow() override;

    // Builds the window; g_pMainWindow must be set first (the side panel reaches the
    // window through it).
    void SetupWindow();

    int CreateMenus();
    int CreateToolBar();
    int CreateStatusBar();
    int CreateCentralWidget();
    int CreateDockWidget();

    void UpdateRecentFileActions();
    void SetCurrentFile(const QString& fileName);
    static QString StrippedName(const QString& fullFileName);
    static QString VectorFileFilters();

    // Opens the file as the new document; a file that cannot be read keeps the document
    // open before and says so.
    void LoadFile(const QString& fileName);
    // Runs a step that may take long off the GUI thread: busy cursor, the window repaints,
    // no other command starts meanwhile. A step that reports no progress shows a moving
    // busy bar.
    void RunBusy(const std::function<void()>& step, bool reportsProgress);
    // Before unsaved work is dropped (vectors not saved, a raster changed since it was
    // read or written): asks Save / Discard / Cancel; Save runs the vector save, the
    // raster save or both. True when the work may go (saved now, discarded, or nothing
    // to lose). Without the raster, only unsaved vectors are asked about (an undo takes
    // the raster back on purpose, but the vectors traced from it go with it).
    bool ConfirmDropUnsavedWork(bool includeRaster = true);
    // Repaints the views and refreshes the status texts, the enabled commands and the
    // title's unsaved-work mark.
    void UpdateViews();
    // A passing message in the status bar.
    void ShowStatusMessage(const QString& text);

    CVecDoc& Document() { return m_doc; }
    CVecDoc* GetDocument() { return &m_doc; }
    QProgressBar* ProgressBar() const { return m_progressBar; }
    QVecView* MainView() const { return m_mainView; }
    QVecView* MagnifierView() const { return m_magnifierView; }
    QVecView* OverView() const { return m_overView; }
    QSidePanel* SidePanel() const { return m_sidePanel; }

    // CAppUi
    void warning(const QString& title, const QString& text) override;
    bool askDxfOptions() override;
    void setProgress(int percent) override;

    // The prompts. The defaults run the real dialogs modally.
    virtual FileDialogAnswer RunFileDialog(const FileDialogRequest& request);
    // Answers the pressed button (QMessageBox::Ok, Yes, No...).
    virtual int RunMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                              QMessageBox::StandardButtons buttons);
    // Runs a modal dialog and answers its result (QDialog::Accepted or Rejected).
    virtual int RunDialog(QDialog* dialog);

signals:
    void SignalFileOpened(bool isFileOpened);
    void SignalNotBW(bool isNotBW);
    void SignalImageChanged();
    void SignalImageInfo(const QString& imageInfoStr);

public slots:
    // View coordination.
    int CatchMouseCoord(QView* view, QPoint pos, QPoint globalPos, QPointF imagePos);
    int CatchMousePress(QView* view, QPoint pos, QPoint globalPos, QPointF imagePos);
    int CatchImageVisibleRect(QView* view, QRectF rect);
    int CatchScale(QView* view, qreal scale);
    int CatchBorderOnOverView(QGraphicsView* view, QRectF rect);

    // Commands.
    void OnFileOpen();
    void OnSaveRasterAs();
    void OnFileSaveAsVector();
    void OnOpenRecentFile();
    void OnFileClose();
    void OnEditUndo();
    void OnViewZoomIn();
    void OnViewZoomOut();
    void OnViewZoomOriginal();
    void OnViewZoomToFit();
    void OnViewVector();
    void OnViewVectorOptions();
    void OnRasterChangePalette();
    void OnRasterDespeckle();
    void OnRasterSpotsRemove();
    void OnRasterCanny();
    void OnRasterGaussian();
    void OnRasterSmartBlur();
    void OnRasterConvertToBW();
    void OnRasterEDOC();
    void OnRasterCorrectBrightness();
    void OnRasterInvert();
    void OnRasterSegmentation();
    void OnHelpAbout();
    void OnVectorStartVectorizing();
    void OnPresetDrawing();
    void OnPresetLineArt();
    void OnPresetLineArtSplines();
    void OnPresetMap();
    void OnPresetOutline();
    void OnPresetOutlineSplines();
    void OnPresetPhoto();

public:
    // The actions, for the side panel and tests.
    QAction* OpenAction() const { return m_openAct; }
    QAction* SaveRasterAsAction() const { return m_saveRasterAsAct; }
    QAction* SaveVectorAsAction() const { return m_saveVectorAsAct; }
    QAction* CloseAction() const { return m_closeAct; }
    QAction* UndoAction() const { return m_undoAct; }
    QAction* RecentFileAction(int i) const { return m_recentFileActs[i]; }
    QAction* RecentFilesSeparator() const { return m_recentFilesSeparator; }
    QAction* ZoomOutAction() const { return m_zoomOutAct; }
    QAction* ZoomInAction() const { return m_zoomInAct; }
    QAction* ZoomOriginalAction() const { return m_zoomOriginalAct; }
    QAction* ZoomToFitAction() const { return m_zoomToFitAct; }
    QAction* VectorAction() const { return m_vectorAct; }
    QAction* VectorOptionsAction() const { return m_vectorOptionsAct; }
    QAction* DespeckleAction() const { return m_despeckleAct; }
    QAction* SpotsRemoveAction() const { return m_spotsRemoveAct; }
    QAction* ConvertToBWAction() const { return m_convertToBWAct; }
    QAction* InvertAction() const { return m_invertAct; }
    QAction* StartVectorizingAction() const { return m_startVectorizingAct; }
    QAction* AboutAction() const { return m_aboutAct; }

    // The status-bar labels.
    const QLabel& PointerPosLabel() const { return m_pointerPosLabel; }
    const QLabel& GlobalPosLabel() const { return m_globalPosLabel; }
    const QLabel& ImagePosLabel() const { return m_imagePosLabel; }
    const QLabel& VisibleRectLabel() const { return m_visibleRectLabel; }
    const QLabel& RasterInfoLabel() const { return m_rasterInfoLabel; }
    const QLabel& ScaleLabel() const { return m_scaleLabel; }

    static constexpr int MaxRecentFiles = 5;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Closes the window once no step runs and no prompt is open; until then it looks again
    // every CloseRetryMs.
    void CloseWhenIdle();
    static constexpr int CloseRetryMs = 50;
    // The view, raster and signal part of closing, without touching the document.
    void ShowClosedDocument();
    // The main view, the magnifier and the overview all show this image.
    void ShowImageInViews(QImage* image);
    // Runs a raster dialog on the document's image; true when it was accepted.
    template <class Dialog>
    bool RunRasterDialog();
    void RemoveRecentFile(const QString& fileName);
    void UpdateUndoAction();
    // The title names the open file (empty: none) the way Qt's windowFilePath does.
    void ShowFileInTitle(const QString& fileName);
    // The title's mark follows the unsaved work.
    void UpdateWindowModified();
    // After a raster command changed the image: vectors of the earlier image go, and the
    // status bar says so.
    void DropVectorsOfEarlierRaster();
    // A file dialog whose state is kept in the default settings store under the key.
    FileDialogAnswer AskFileName(FileDialogRequest request, const QString& stateKey);
    QString SaveRasterImage(const QString& fileName, const QString& selectedFilter);
    // Saves the document's vectors under exactly the given name; answers the save result.
    // The DXF options are the caller's to ask first: this may run off the GUI thread.
    int SaveVectorsExactly(const QString& path, int formatCode);

    QMenu* m_fileMenu = nullptr;
    QAction* m_openAct = nullptr;
    QAction* m_saveRasterAsAct = nullptr;
    QAction* m_saveVectorAsAct = nullptr;
    QAction* m_closeAct = nullptr;
    QAction* m_recentFilesSeparator = nullptr;
    QAction* m_recentFileActs[MaxRecentFiles] = {};

    QMenu* m_editMenu = nullptr;
    QAction* m_undoAct = nullptr;

    QMenu* m_viewMenu = nullptr;
    QAction* m_zoomOutAct = nullptr;
    QAction* m_zoomInAct = nullptr;
    QAction* m_zoomOriginalAct = nullptr;
    QAction* m_zoomToFitAct = nullptr;
    QAction* m_vectorAct = nullptr;
    QAction* m_vectorOptionsAct = nullptr;

    QMenu* m_rasterMenu = nullptr;
    QAction* m_despeckleAct = nullptr;
    QAction* m_spotsRemoveAct = nullptr;
    QAction* m_convertToBWAct = nullptr;
    QAction* m_invertAct = nullptr;

    QMenu* m_vectorMenu = nullptr;
    QAction* m_startVectorizingAct = nullptr;

    QMenu* m_helpMenu = nullptr;
    QAction* m_aboutAct = nullptr;

    QToolBar* m_mainToolBar = nullptr;
    QProgressBar* m_progressBar = nullptr;
    // A close asked for during a step waits for it to end.
    bool m_closeWaiting = false;

    // Held by value; the status bar only borrows them.
    QLabel m_pointerPosLabel;
    QLabel m_globalPosLabel;
    QLabel m_imagePosLabel;
    QLabel m_visibleRectLabel;
    QLabel m_rasterInfoLabel;
    QLabel m_scaleLabel;

    QSplitter* m_innerSplitter = nullptr;
    QSplitter* m_outerSplitter = nullptr;

    QVecView* m_mainView = nullptr;
    QVecView* m_magnifierView = nullptr;
    QVecView* m_overView = nullptr;

    QSidePanel* m_sidePanel = nullptr;
    // Keeps the three views in step and writes their status texts.
    CViewCoordinator m_viewCoordinator;

    CVecDoc m_doc;
};

// The one main window; set before SetupWindow runs, null otherwise.
extern MainWindow* g_pMainWindow;
