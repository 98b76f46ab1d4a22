/*
 * Keeps the installed interface in one file-local pointer, null until set.
 */
#include "app/CAppUi.h"

namespace {
CAppUi* installedUi = nullptr;
}

CAppUi* GetAppUi() { return installedUi; }

void SetAppUi(CAppUi* ui) { installedUi = ui; }
