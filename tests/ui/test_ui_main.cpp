// The widget tests share one application object, made before the first test runs.
#include <gtest/gtest.h>

#include "UiTestApp.h"

// The offscreen platform plugin keeps its screen objects until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libqoffscreen.so\n"; }

namespace
{
class CAppEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { UiTestApp(); }
};
const auto* const registered = ::testing::AddGlobalTestEnvironment(new CAppEnvironment);
} // namespace
