#pragma once
// What the application core asks of the user interface: a warning box, the DXF options
// question and the progress bar. The main window installs its implementation; without one
// (tests, or before the window exists) warnings and progress go nowhere and the DXF
// options are taken as accepted.
#include <QString>

class CAppUi {
 public:
  virtual ~CAppUi() = default;
  // A warning box with one OK button.
  virtual void warning(const QString& title, const QString& text) = 0;
  // The modal "DXF Options" question; true when the user accepted (the dialog stores
  // its choices in the settings object itself).
  virtual bool askDxfOptions() = 0;
  // Shows the percentage of the running vectorisation.
  virtual void setProgress(int percent) = 0;
};

// The installed interface, or null.
CAppUi* GetAppUi();
// Installs an interface (null removes it); the caller keeps ownership.
void SetAppUi(CAppUi* ui);
