#pragma once
// Failure reports go to a replaceable hook instead of a modal dialog: a library must never
// block its host waiting for a user.
#include "shapeexport/Kestrum.h"

namespace kestrum {

void Report(const char* caption, const char* text);
KestrumReportFn SetReportHook(KestrumReportFn hook);

}  // namespace kestrum
