/*
 * Checks that CProgress spreads a fixed number of steps over 0 to 100 percent and hands each
 * percent to a callback whose answer it returns. It also checks step fractions, child objects that
 * drive one parent step, the stop flag, and per-step timing with its text report. The fixture
 * tests share two globals: Record appends every percent it receives to g_reported and returns
 * g_answer. SetUp resets both before each test so reports never carry over between tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/CProgress.h"
#include "engine/StatsText.h"

namespace {

std::vector<int> g_reported;
// Tests set this to false to make the callback ask for a stop.
bool g_answer = true;

bool Record(int percent)
{
    g_reported.push_back(percent);
    return g_answer;
}

class ProgressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_reported.clear();
        g_answer = true;
    }
};

}  // namespace

TEST_F(ProgressTest, ThreeStepsReportThirds)
{
    CProgress p;
    p.Start(3, Record);
    EXPECT_TRUE(p.NextStep());
    EXPECT_TRUE(p.NextStep());
    EXPECT_TRUE(p.NextStep());
    // Percents are truncated, not rounded: two steps of three is 66.67 and reports 66.
    EXPECT_EQ(g_reported, (std::vector<int>{33, 66, 100}));
    EXPECT_FALSE(p.NextStep());
    EXPECT_EQ(g_reported.size(), 3u);  // the fourth call did not reach the callback
    EXPECT_FALSE(p.TotalTime().empty());
}

TEST_F(ProgressTest, CallbackAnswerIsPassedOn)
{
    CProgress p;
    p.Start(2, Record);
    // The answer changes after Start, so NextStep and SetStepValue both pass on the new answer. A
    // restart without a callback returns true again.
    g_answer = false;
    EXPECT_FALSE(p.NextStep());
    EXPECT_FALSE(p.SetStepValue(0.5));
    p.Start(2, nullptr);
    EXPECT_TRUE(p.NextStep());
}

TEST_F(ProgressTest, FractionOfCurrentStepCounts)
{
    CProgress p;
    p.Start(4, nullptr);
    p.NextStep();
    EXPECT_TRUE(p.SetStepValue(0.5));
    // One step of four gives 25, and half the second step adds 12.5, so 37.5 reports as 37.
    EXPECT_EQ(p.GetPercent(), 37);
}

TEST_F(ProgressTest, PercentNeverLeavesZeroToHundred)
{
    CProgress p;
    p.Start(2, Record);
    // A value of 7 on the first of two steps would be 350 percent; GetPercent holds it at 100.
    p.SetStepValue(7.0);
    EXPECT_EQ(p.GetPercent(), 100);
    p.SetStepValue(-3.0);
    EXPECT_EQ(p.GetPercent(), 0);
    p.Start(1, nullptr);
    p.NextStep();
    p.SetStepValue(1.0);  // a report after the last step lands in the spare entry
    EXPECT_EQ(p.GetPercent(), 100);
    for (int v : g_reported) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 100);
    }
}

TEST_F(ProgressTest, UnstartedObject)
{
    CProgress p;
    EXPECT_FALSE(p.SetStepValue(0.5));
    EXPECT_FALSE(p.HasNoSteps());
    EXPECT_EQ(p.GetPercent(), 0);
    EXPECT_TRUE(p.HasNoSteps());
    EXPECT_FALSE(p.NextStep());
    p.Start(1, nullptr);
    EXPECT_FALSE(p.HasNoSteps());
}

TEST_F(ProgressTest, ChildDrivesItsStep)
{
    CProgress p;
    p.Start(2, nullptr);
    CProgress* child = p.CreateChild(0);
    ASSERT_NE(child, nullptr);
    child->Start(2, nullptr);
    child->NextStep();
    // The child covers step 0 of 2, and one of its two steps is half of that step: 0.5 / 2 = 25
    // percent.
    EXPECT_EQ(p.GetPercent(), 25);
    // Step index 5 lies outside the parent's two steps, so no child is made.
    EXPECT_EQ(p.CreateChild(5), nullptr);
    p.Clear();
    EXPECT_EQ(p.StepCount(), 0);
}

TEST_F(ProgressTest, StopFlagIsClearedOnlyByStartOrClear)
{
    CProgress p;
    p.Start(2, nullptr);
    p.SetStop(true);
    p.NextStep();
    EXPECT_TRUE(p.IsStopped());
    p.Start(2, nullptr);
    EXPECT_FALSE(p.IsStopped());
}

TEST_F(ProgressTest, StepTimesAndReport)
{
    CProgress p;
    p.StartNamed({"Thinning", "Tracing"}, nullptr);
    const auto now = CStopwatch::Clock::now();
    // Backdating the step's start tests a two-second step without sleeping.
    p.StepStopwatch(0).StartAt(now - std::chrono::milliseconds(2005));
    p.NextStep();
    // The step ran at least the 2.005 s set back; a loaded machine may add a few
    // milliseconds before NextStep reads the clock.
    const std::string step = p.Times()[0];
    // Five characters of seconds followed by " sec", as in "2.005 sec".
    ASSERT_EQ(step.size(), 9u) << step;
    EXPECT_EQ(step.substr(5), " sec");
    const double seconds = std::stod(step.substr(0, 5));
    EXPECT_GE(seconds, 2.005);
    EXPECT_LT(seconds, 2.5);
    p.NextStep();
    const std::string report = p.Report();
    // rfind with a start position of 0 returns 0 only when the report begins with this text.
    EXPECT_EQ(report.rfind("Thinning = " + step + "\nTracing = ", 0), 0u) << report;
    EXPECT_NE(report.find("\nFull time = 2.0"), std::string::npos) << report;
    EXPECT_NE(report.back(), '\n');
}

TEST(CStopwatch, MillisecondResolution)
{
    CStopwatch w;
    const auto t0 = CStopwatch::Clock::now();
    w.StartAt(t0);
    // 2.0059 s reads as 2.005, so elapsed time is cut to whole milliseconds.
    EXPECT_DOUBLE_EQ(w.ElapsedSecondsAt(t0 + std::chrono::microseconds(2005900)), 2.005);
}

TEST(StatsText, RasterAndChains)
{
    CProgress p;
    p.StartNamed({"Stage"}, nullptr);
    p.NextStep();
    const std::string raster = FormatRasterStatsText(10, 20, p);
    // The pixel count is width times height: 10 x 20 = 200.
    EXPECT_EQ(raster.rfind("Raster size = 10 x 20 (W x H)\nPixels amount = 200\nStage = ", 0), 0u);

    // thin: 3 codes, width 4 -> 4 points, w/p = 1; thick: 1 code, width 6 -> 2 points, w/p = 3;
    // empty chain: not counted but in the record count.
    const std::vector<ChainStatsSample> chains = {{3, 4.0}, {1, 6.0}, {0, 0.0}};
    const std::string text = FormatChainStatsText(chains);
    EXPECT_EQ(text,
              "\nChain contours number = 3\n"
              "Average length = 2.00\n"
              "Average width = 1.67\n"
              "Contour number[0] = 1\n"
              "Average width[0] = 1.00\n"
              "Average length[0] = 3.00\n"
              "Contour number[1] = 1\n"
              "Average width[1] = 3.00\n"
              "Average length[1] = 1.00\n");
    // With no samples at all, the averages print as 0.00.
    EXPECT_NE(FormatChainStatsText({}).find("Average length = 0.00"), std::string::npos);
}
