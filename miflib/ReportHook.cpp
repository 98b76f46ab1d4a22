/*
 * Sends failure reports to one process-wide hook held atomically, so one thread may report while
 * another replaces the hook.
 */
#include "miflib/ReportHook.h"

#include <atomic>
#include <cstdio>

namespace mirolet {
namespace {

void PrintToStderr(const char* caption, const char* text) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
}

std::atomic<MiroletReportFn> g_hook{&PrintToStderr};

}  // namespace

void Report(const char* caption, const char* text) {
  MiroletReportFn hook = g_hook.load();
  hook(caption, text);
}

MiroletReportFn SetReportHook(MiroletReportFn hook) {
  // NULL falls back to the stderr printer, so Report never calls a null hook.
  return g_hook.exchange(hook ? hook : &PrintToStderr);
}

}  // namespace mirolet
