#pragma once
// Progress of a long algorithm: named steps, a completion fraction per step, step
// and total timings, and an optional callback that receives the overall percentage
// and answers whether to go on.
#include <memory>
#include <string>
#include <vector>

#include "engine/CStopwatch.h"

// Receives the overall percentage (0..100); answers true to go on, false to stop.
using ProgressCallback = bool (*)(int percent);

class CProgress
{
public:
    CProgress();
    ~CProgress();
    CProgress(const CProgress&) = delete;
    CProgress& operator=(const CProgress&) = delete;

    void Clear();
    void Start(int steps, ProgressCallback callback = nullptr);
    void StartNamed(const std::vector<std::string>& names, ProgressCallback callback = nullptr);
    void SetNames(const std::vector<std::string>& names);

    // Closes the current step; false past the last step (nothing changes then).
    bool NextStep();
    // Overall percentage 0..100; sets the no-steps flag on an unstarted object.
    int GetPercent();
    // Sets the current step's fraction and passes the callback's answer on.
    bool SetStepValue(double fraction);
    // What the engine's inner loops do: set the fraction and tell the callback,
    // without letting its answer stop the loop (the stop flag does that).
    void ReportStepValue(double fraction);
    // One "name = time" line per step, then "Full time = " and the total.
    std::string Report() const;

    // A step with a child takes the child's percentage as its fraction. The child is
    // owned by this object; null for a step outside 0..step count.
    CProgress* CreateChild(int step);

    int StepCount() const { return m_stepCount; }
    int CurrentStep() const { return m_currentStep; }
    double StepFraction(int step) const;
    const std::vector<std::string>& Names() const { return m_names; }
    const std::vector<std::string>& Times() const { return m_times; }
    const std::string& TotalTime() const { return m_total; }
    ProgressCallback Callback() const { return m_callback; }

    bool IsStopped() const { return m_stop != 0; }
    void SetStop(bool stop) { m_stop = stop ? 1 : 0; }
    bool HasNoSteps() const { return m_noSteps != 0; }

    // For tests and replays: start stamps taken from a given instant.
    CStopwatch& StepStopwatch(int step) { return m_stopwatches.at(static_cast<size_t>(step)); }

private:
    int m_stepCount = 0;
    int m_currentStep = 0;
    std::vector<double> m_fractions;
    double m_percentSum = 0.0;
    std::vector<std::string> m_names;
    std::vector<std::string> m_times;
    std::string m_total;
    std::vector<CStopwatch> m_stopwatches;
    unsigned char m_stop = 0;
    unsigned char m_noSteps = 0;
    ProgressCallback m_callback = nullptr;
    std::vector<std::unique_ptr<CProgress>> m_children;
};
