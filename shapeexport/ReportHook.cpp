/*
 * Keeps the process-wide report hook in an atomic, so one thread may swap it while another
 * reports. A null hook restores printing to standard error.
 */
#include "shapeexport/ReportHook.h"

#include <atomic>
#include <cstdio>

namespace kestrum {
namespace {

void PrintToStderr(const char* caption, const char* text) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
}

std::atomic<KestrumReportFn> g_hook{&PrintToStderr};

}  // namespace

void Report(const char* caption, const char* text) {
  KestrumReportFn hook = g_hook.load();
  hook(caption, text);
}

KestrumReportFn SetReportHook(KestrumReportFn hook) {
  return g_hook.exchange(hook ? hook : &PrintToStderr);
}

}  // namespace kestrum
