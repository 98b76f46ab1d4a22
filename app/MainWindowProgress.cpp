/*
 * Forwards each percentage to the registered interface, if any, and always continues.
 */
#include "app/MainWindowProgress.h"

#include "app/CAppUi.h"

bool MainWindowProgress(int percent) {
  if (CAppUi* ui = GetAppUi()) {
    ui->setProgress(percent);
  }
  return true;
}
