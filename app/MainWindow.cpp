/*
 * Builds the main window and lets it act as the core's user interface. SetupWindow loads the
 * settings, puts a progress bar on a tool bar and only then registers the window with SetAppUi.
 * The destructor clears that registration if it still points here, then saves the settings. The
 * DXF dialog writes its two check boxes back into the settings only when accepted.
 */
#include "app/MainWindow.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/CAppSettings.h"

MainWindow* g_pMainWindow = nullptr;

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {}

MainWindow::~MainWindow() {
  // Another window registered later stays in place.
  if (GetAppUi() == this) {
    SetAppUi(nullptr);
  }
  AppSettings().Save();
}

void MainWindow::SetupWindow() {
  setWindowTitle(tr("Quillforge Lite"));
  AppSettings().Load();
  QToolBar* toolBar = addToolBar(tr("Main"));
  toolBar->setObjectName(QStringLiteral("mainToolBar"));
  progressBar = new QProgressBar(toolBar);
  progressBar->setRange(0, 100);
  progressBar->setValue(0);
  toolBar->addWidget(progressBar);
  statusBar()->showMessage(tr("No file is open"));
  resize(1024, 768);
  // Registered last, once the progress bar exists.
  SetAppUi(this);
}

void MainWindow::warning(const QString& title, const QString& text) {
  QMessageBox::warning(this, title, text, QMessageBox::Ok);
}

bool MainWindow::askDxfOptions() {
  CAppSettings& settings = AppSettings();
  QDialog dialog;
  dialog.setWindowTitle(tr("DXF Options"));
  auto* lines = new QCheckBox(tr("Split all polylines to LINES"), &dialog);
  auto* twoPoints = new QCheckBox(tr("Write 2-points polylines as LINES"), &dialog);
  lines->setChecked(settings.DxfLineMode);
  twoPoints->setChecked(settings.Dxf2PointsLineMode);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  connect(buttons, SIGNAL(accepted()), &dialog, SLOT(accept()));
  connect(buttons, SIGNAL(rejected()), &dialog, SLOT(reject()));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(lines);
  layout->addWidget(twoPoints);
  layout->addWidget(buttons);
  // On Cancel or close, both settings keep their values.
  if (dialog.exec() != QDialog::Accepted) {
    return false;
  }
  settings.DxfLineMode = lines->isChecked();
  settings.Dxf2PointsLineMode = twoPoints->isChecked();
  return true;
}

void MainWindow::setProgress(int percent) {
  // Null until SetupWindow runs, so earlier calls are dropped.
  if (progressBar != nullptr) {
    progressBar->setValue(percent);
  }
}
