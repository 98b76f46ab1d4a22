#pragma once
// Failure reports go to a replaceable hook instead of a modal dialog: a library must never
// block its host waiting for a user.
#include "miflib/Mirolet.h"

namespace mirolet {

void Report(const char* caption, const char* text);
MiroletReportFn SetReportHook(MiroletReportFn hook);

}  // namespace mirolet
