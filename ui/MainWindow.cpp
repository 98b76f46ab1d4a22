/*
 * Builds the main window: menus and actions, a toolbar with a progress bar, status labels, three
 * views of one document in splitters, and a side dock, and wires the views to the view
 * coordinator. SetupWindow runs after construction and stops at the first creation step that
 * returns non-zero. Actions that need an open document follow SignalFileOpened. The recent-file
 * list lives in QSettings, and every main window's menu is refreshed after it changes. Long
 * document steps go through RunBusy, which runs them on a worker thread while the progress bar
 * shows progress or a busy state.
 */
#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSettings>
#include <QSplitter>
#include <QThread>
#include <QStatusBar>
#include <QToolBar>

#include "app/CAppSettings.h"
#include "ui/CBusyWork.h"
#include "ui/CWheelOnlyWithFocus.h"
#include "ui/QSidePanel.h"
#include "ui/QVecView.h"
#include "ui/UiResources.h"

MainWindow* g_pMainWindow = nullptr;

namespace
{
// The QSettings key of the recent-file list; QSettings() with no arguments uses the application's
// identity, so every window reads and writes the same list.
const char* const RecentFileListKey = "recentFileList";
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent, Qt::WindowFlags())
{
}

MainWindow::~MainWindow()
{
    // Unregisters only when this window is the registered one, so another window's registration
    // stays.
    if (GetAppUi() == this)
        SetAppUi(nullptr);
    // Saved here, the counterpart of the Load in SetupWindow.
    AppSettings().Save();
    // The views and the side panel point at the document, and the views report to the
    // view coordinator: members that die before the base class deletes the child widgets.
    // So these widgets go first.
    delete takeCentralWidget();
    delete m_sidePanel;
    // Deleting a child QObject takes it out of its parent's children, so the base class will not
    // delete it again.
    m_sidePanel = nullptr;
}

void MainWindow::SetupWindow()
{
    setWindowTitle(tr("Quillforge Lite"));
    EnsureUiResources();
    // Before any control is made, so each one is seen when it is polished.
    qApp->installEventFilter(new CWheelOnlyWithFocus(this));
    setWindowIcon(QIcon(QStringLiteral(":/images/QuillforgeLite3.ico")));

    AppSettings().Load();

    // Evaluated left to right and cut short at the first non-zero result; after that the window is
    // not sized or registered, and the document gets no work runner. Every step shown returns 0.
    if (CreateMenus() != 0 || CreateToolBar() != 0 || CreateStatusBar() != 0 || CreateCentralWidget() != 0 ||
        CreateDockWidget() != 0)
        return;

    resize(1024, 768);
    SetAppUi(this);
    // The document's long steps run through RunBusy with progress reporting, so the bar keeps its
    // 0–100 range and the step sets it through setProgress.
    m_doc.WorkRunner = [this](const std::function<void()>& step) { RunBusy(step, true); };

    // Disables every action tied to SignalFileOpened until a document is open.
    emit SignalFileOpened(false);
    UpdateUndoAction();
}

int MainWindow::CreateMenus()
{
    m_fileMenu = menuBar()->addMenu(tr("&File"));
    m_editMenu = menuBar()->addMenu(tr("&Edit"));
    m_rasterMenu = menuBar()->addMenu(tr("&Raster"));
    m_vectorMenu = menuBar()->addMenu(tr("&Vector"));
    m_viewMenu = menuBar()->addMenu(tr("&View"));
    m_helpMenu = menuBar()->addMenu(tr("&Help"));

    // Actions that make sense only with an open document follow SignalFileOpened.
    auto followsOpenFile = [this](QAction* action) {
        // With the string syntax, the signal's bool goes straight into setEnabled.
        connect(this, SIGNAL(SignalFileOpened(bool)), action, SLOT(setEnabled(bool)));
    };

    m_openAct = m_fileMenu->addAction(QIcon(QStringLiteral(":/images/file_open.png")), tr("&Open"), this,
                                      SLOT(OnFileOpen()), QKeySequence::Open);
    m_saveRasterAsAct = m_fileMenu->addAction(QIcon(), tr("&Save Raster As..."), this, SLOT(OnSaveRasterAs()));
    followsOpenFile(m_saveRasterAsAct);
    m_saveVectorAsAct = m_fileMenu->addAction(QIcon(QStringLiteral(":images/vector_save.png")),
                                              tr("&Save Vector As..."), this, SLOT(OnFileSaveAsVector()),
                                              QKeySequence::SaveAs);
    followsOpenFile(m_saveVectorAsAct);
    m_closeAct = m_fileMenu->addAction(QIcon(), tr("&Close"), this, SLOT(OnFileClose()), QKeySequence::Close);
    followsOpenFile(m_closeAct);

    m_recentFilesSeparator = m_fileMenu->addSeparator();
    // A reference to each slot of the array, so the new actions are stored in it; each stays
    // hidden until UpdateRecentFileActions gives it a file.
    for (QAction*& recent : m_recentFileActs)
    {
        recent = new QAction(this);
        recent->setVisible(false);
        connect(recent, SIGNAL(triggered()), this, SLOT(OnOpenRecentFile()));
        m_fileMenu->addAction(recent);
    }
    m_fileMenu->addSeparator();
    // Called only after the actions and the separator exist, since it dereferences all of them.
    UpdateRecentFileActions();

    // Enabled by the state of the undo history, not by SignalFileOpened.
    m_undoAct = m_editMenu->addAction(QIcon(), tr("&Undo"), this, SLOT(OnEditUndo()), QKeySequence::Undo);

    m_zoomInAct = m_viewMenu->addAction(QIcon(QStringLiteral(":/images/win/zoomin.png")), tr("Zoom In"), this,
                                        SLOT(OnViewZoomIn()), QKeySequence(Qt::Key_Plus));
    followsOpenFile(m_zoomInAct);
    m_zoomOutAct = m_viewMenu->addAction(QIcon(QStringLiteral(":/images/win/zoomout.png")), tr("Zoom Out"), this,
                                         SLOT(OnViewZoomOut()), QKeySequence(Qt::Key_Minus));
    followsOpenFile(m_zoomOutAct);
    m_zoomOriginalAct = m_viewMenu->addAction(QIcon(QStringLiteral(":/images/win/zoom.png")), tr("Zoom 100%"),
                                              this, SLOT(OnViewZoomOriginal()), QKeySequence(Qt::Key_Slash));
    followsOpenFile(m_zoomOriginalAct);
    m_zoomToFitAct = m_viewMenu->addAction(QIcon(QStringLiteral(":/images/win/zoom.png")), tr("Zoom To Fit"), this,
                                           SLOT(OnViewZoomToFit()), QKeySequence(Qt::Key_Asterisk));
    followsOpenFile(m_zoomToFitAct);
    m_vectorAct = m_viewMenu->addAction(QIcon(), tr("Vector"), this, SLOT(OnViewVector()));
    m_vectorAct->setCheckable(true);
    m_vectorAct->setChecked(true);
    followsOpenFile(m_vectorAct);
    m_vectorOptionsAct = m_viewMenu->addAction(QIcon(), tr("Vector Options..."), this, SLOT(OnViewVectorOptions()));

    m_convertToBWAct = m_rasterMenu->addAction(QIcon(QStringLiteral(":images/raster_convert_to_BW_16_15.png")),
                                               tr("&Convert to BW..."), this, SLOT(OnRasterConvertToBW()));
    m_convertToBWAct->setToolTip(QStringLiteral("Convert to BW tooltip"));
    m_convertToBWAct->setStatusTip(QStringLiteral("Convert to BW status tip"));
    followsOpenFile(m_convertToBWAct);
    // SignalNotBW enables Convert to BW and, through setDisabled, disables Despeckle and Remove
    // Isolated Spots, so only one side is on at a time. These actions also follow
    // SignalFileOpened, and whichever signal came last sets their state.
    connect(this, SIGNAL(SignalNotBW(bool)), m_convertToBWAct, SLOT(setEnabled(bool)));

    m_despeckleAct = m_rasterMenu->addAction(QIcon(QStringLiteral(":images/raster_despeckle_16_15.png")),
                                             tr("Despeckle..."), this, SLOT(OnRasterDespeckle()));
    m_despeckleAct->setToolTip(tr("Despeckle"));
    m_despeckleAct->setStatusTip(tr("Despeckle"));
    followsOpenFile(m_despeckleAct);
    connect(this, SIGNAL(SignalNotBW(bool)), m_despeckleAct, SLOT(setDisabled(bool)));

    m_spotsRemoveAct = m_rasterMenu->addAction(QIcon(QStringLiteral(":images/raster_remove_isolated_spot_16_15.png")),
                                               tr("Remove Isolated Spots..."), this, SLOT(OnRasterSpotsRemove()));
    m_spotsRemoveAct->setToolTip(tr("Remove Isolated Spots"));
    m_spotsRemoveAct->setStatusTip(tr("Remove Isolated Spots"));
    followsOpenFile(m_spotsRemoveAct);
    connect(this, SIGNAL(SignalNotBW(bool)), m_spotsRemoveAct, SLOT(setDisabled(bool)));

    m_invertAct = m_rasterMenu->addAction(QIcon(QStringLiteral(":images/raster_invert_16_15.png")),
                                          tr("Invert Image"), this, SLOT(OnRasterInvert()));
    m_invertAct->setToolTip(QStringLiteral("Invert image"));
    m_invertAct->setStatusTip(QStringLiteral("Invert image"));
    followsOpenFile(m_invertAct);

    m_startVectorizingAct = m_vectorMenu->addAction(QIcon(QStringLiteral(":images/vector_start_red.png")),
                                                    tr("&Start Vectorizing"), this, SLOT(OnVectorStartVectorizing()));
    m_startVectorizingAct->setToolTip(QStringLiteral("Start Vectorizing tooltip"));
    m_startVectorizingAct->setStatusTip(QStringLiteral("Start Vectorizing  status tip"));
    followsOpenFile(m_startVectorizingAct);

    m_aboutAct = m_helpMenu->addAction(QIcon(), tr("&About..."), this, SLOT(OnHelpAbout()));
    return 0;
}

int MainWindow::CreateToolBar()
{
    m_mainToolBar = addToolBar(tr("MainToolbar"));
    m_mainToolBar->setObjectName(QStringLiteral("MainToolbar"));
    m_mainToolBar->addAction(m_openAct);
    m_mainToolBar->addAction(m_saveVectorAsAct);
    m_mainToolBar->addAction(m_zoomInAct);
    m_mainToolBar->addAction(m_zoomOutAct);
    m_mainToolBar->addAction(m_vectorAct);
    m_mainToolBar->addSeparator();
    // The toolbar owns the bar; 0–100 is its normal range, and RunBusy switches it to a busy
    // indicator and back.
    m_progressBar = new QProgressBar(m_mainToolBar);
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->setMaximumWidth(300);
    m_mainToolBar->addWidget(m_progressBar);
    return 0;
}

int MainWindow::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->addWidget(&m_pointerPosLabel, 0);
    bar->addWidget(&m_globalPosLabel, 0);
    bar->addWidget(&m_imagePosLabel, 0);
    bar->addWidget(&m_visibleRectLabel, 0);
    // Permanent widgets sit at the right and are not covered by temporary status messages.
    bar->addPermanentWidget(&m_rasterInfoLabel, 0);
    bar->addPermanentWidget(&m_scaleLabel, 0);
    return 0;
}

int MainWindow::CreateCentralWidget()
{
    m_outerSplitter = new QSplitter(Qt::Horizontal, this);
    m_innerSplitter = new QSplitter(Qt::Vertical, m_outerSplitter);
    m_outerSplitter->setChildrenCollapsible(false);
    m_innerSplitter->setChildrenCollapsible(false);

    // The views announce to their parent widget, so they are made with the window as
    // parent and only then placed into the splitters.
    m_mainView = new QVecView(this, QView::KindMain, &m_doc);
    m_mainView->SetImage(m_doc.GetImage());
    m_magnifierView = new QVecView(this, QView::KindMagnifier, &m_doc);
    m_magnifierView->SetImage(m_doc.GetImage());
    m_overView = new QVecView(this, QView::KindOverview, &m_doc);
    m_overView->SetImage(m_doc.GetImage());

    // Needs CreateMenus to have run first, or the zoom actions passed here are still null and the
    // coordinator leaves the zoom state alone.
    m_viewCoordinator.SetViews(m_mainView, m_magnifierView, m_overView);
    m_viewCoordinator.SetPointerLabels(&m_pointerPosLabel, &m_globalPosLabel, &m_imagePosLabel);
    m_viewCoordinator.SetVisibleRectLabel(&m_visibleRectLabel);
    m_viewCoordinator.SetScaleLabel(&m_scaleLabel);
    m_viewCoordinator.SetZoomActions(m_zoomInAct, m_zoomOutAct);

    m_outerSplitter->addWidget(m_mainView);
    m_outerSplitter->addWidget(m_innerSplitter);
    m_innerSplitter->addWidget(m_magnifierView);
    m_innerSplitter->addWidget(m_overView);

    // Extra width is shared 3 : 1 between the main view and the column holding the magnifier and
    // the overview.
    m_outerSplitter->setStretchFactor(0, 3);
    m_outerSplitter->setStretchFactor(1, 1);
    setCentralWidget(m_outerSplitter);
    return 0;
}

int MainWindow::CreateDockWidget()
{
    m_sidePanel = new QSidePanel(this);
    addDockWidget(Qt::LeftDockWidgetArea, m_sidePanel);
    m_sidePanel->SetSPP1LoadImage();
    return 0;
}

QString MainWindow::StrippedName(const QString& fullFileName)
{
    // Keeps only the last part of the path: a path ending in a&b.png gives a&b.png.
    return QFileInfo(fullFileName).fileName();
}

QString MainWindow::VectorFileFilters()
{
    // The entries are separated by ;; and each has a description with its pattern in brackets.
    return QStringLiteral("Autocad DXF Files (*.dxf);;"
                          "Scalable Vector Graphics Files (*.svg);;"
                          "Encapsulated PostScript Files (*.eps);;"
                          "Adobe Illustrator Files (*.ai);;"
                          "HPGL Plotter Files (*.plt);;"
                          "ILDA Laser Show Files (*.ild)");
}

void MainWindow::UpdateRecentFileActions()
{
    const QStringList files = QSettings().value(QLatin1String(RecentFileListKey)).toStringList();
    // The stored list can be longer than the menu; only the first MaxRecentFiles entries are
    // shown.
    const int shown = qMin(files.size(), int(MaxRecentFiles));
    for (int i = 0; i < shown; ++i)
    {
        // A menu text reads "&" as a shortcut mark; the file's own ones are doubled to show.
        QString name = StrippedName(files[i]);
        name.replace(QLatin1Char('&'), QLatin1String("&&"));
        // Example: a&b.png at index 0 becomes &1 a&&b.png, shown as 1 a&b.png with 1 as its
        // shortcut key.
        m_recentFileActs[i]->setText(tr("&%1 %2").arg(i + 1).arg(name));
        // The full path, not the shown name, is kept in the action's data.
        m_recentFileActs[i]->setData(files[i]);
        m_recentFileActs[i]->setVisible(true);
    }
    for (int i = shown; i < MaxRecentFiles; ++i)
        m_recentFileActs[i]->setVisible(false);
    // The separator hides with an empty list, so the menu shows no stray line.
    m_recentFilesSeparator->setVisible(shown > 0);
}

namespace
{
// Every main window shows the same list.
void RefreshRecentFilesEverywhere()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
    {
        // The cast skips other top-level widgets, such as dialogs.
        if (auto* window = qobject_cast<MainWindow*>(widget))
            window->UpdateRecentFileActions();
    }
}
}  // namespace

void MainWindow::SetCurrentFile(const QString& fileName)
{
    QSettings settings;
    QStringList files = settings.value(QLatin1String(RecentFileListKey)).toStringList();
    // Removing first and then prepending moves a known file to the top without a duplicate, so [b,
    // a, c] becomes [a, b, c] after opening a; the oldest entries beyond MaxRecentFiles fall off
    // the end.
    files.removeAll(fileName);
    files.prepend(fileName);
    while (files.size() > MaxRecentFiles)
        files.removeLast();
    settings.setValue(QLatin1String(RecentFileListKey), files);
    RefreshRecentFilesEverywhere();
}

void MainWindow::RemoveRecentFile(const QString& fileName)
{
    QSettings settings;
    QStringList files = settings.value(QLatin1String(RecentFileListKey)).toStringList();
    // A file not in the list leaves the settings and the menus untouched.
    if (files.removeAll(fileName) == 0)
        return;
    settings.setValue(QLatin1String(RecentFileListKey), files);
    RefreshRecentFilesEverywhere();
}

void MainWindow::warning(const QString& title, const QString& text)
{
    RunMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok);
}

void MainWindow::setProgress(int percent)
{
    if (m_progressBar == nullptr)
        return;
    // A step running off the GUI thread reports through the event queue.
    if (QThread::currentThread() != thread())
        QMetaObject::invokeMethod(m_progressBar, "setValue", Qt::QueuedConnection, Q_ARG(int, percent));
    else
        m_progressBar->setValue(percent);
}

void MainWindow::RunBusy(const std::function<void()>& step, bool reportsProgress)
{
    // A range of 0 to 0 turns the bar into a busy indicator for a step that reports nothing.
    if (!reportsProgress)
        m_progressBar->setRange(0, 0);
    // The destructor runs on return and also when CBusyWork::Run throws the step's exception
    // again, so a busy bar is put back to 0–100 and shown full either way. A reporting step leaves
    // the bar at its last value.
    struct RestoreRange
    {
        QProgressBar* bar;
        bool busyBar;
        ~RestoreRange()
        {
            if (busyBar)
            {
                bar->setRange(0, 100);
                bar->setValue(100);
            }
        }
    } restore{m_progressBar, !reportsProgress};
    CBusyWork::Run(step);
}
