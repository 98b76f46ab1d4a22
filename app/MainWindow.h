#pragma once
// The main window as far as the application core needs it: it owns the document, reads
// the settings file in its set-up and writes it in its destructor, carries the progress
// bar of the tool bar and answers the core's warnings and DXF options question.
#include <QMainWindow>

#include "app/CAppUi.h"
#include "app/CVecDoc.h"

class QProgressBar;

class MainWindow : public QMainWindow, public CAppUi {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  // Saves every setting, then the document goes with the window.
  ~MainWindow() override;

  // Title, settings file, tool bar with the progress bar, status bar, size; installs the
  // window as the core's user interface.
  void SetupWindow();

  CVecDoc& Document() { return doc; }
  QProgressBar* ProgressBar() const { return progressBar; }

  void warning(const QString& title, const QString& text) override;
  bool askDxfOptions() override;
  void setProgress(int percent) override;

 private:
  CVecDoc doc;
  QProgressBar* progressBar = nullptr;
};

// The one main window, set by main; null before.
extern MainWindow* g_pMainWindow;
