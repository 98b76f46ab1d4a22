/*
 * Tracks progress as a list of steps with a fraction each, plus one spare slot for reports made
 * after the last step. Start must come first: it sizes the fraction, name, time, stopwatch and
 * child arrays for that step count and starts the first step's stopwatch. NextStep marks the
 * current step done, records its time and starts the next one. GetPercent adds up the fractions of
 * the steps reached so far, using a child's own percentage where a step has one.
 */
#include "engine/CProgress.h"

#include <algorithm>

#include "platform/FormatString.h"

CProgress::CProgress() { Clear(); }

CProgress::~CProgress() { Clear(); }

void CProgress::Clear()
{
    m_stepCount = 0;
    m_currentStep = 0;
    m_percentSum = 0.0;
    m_fractions.clear();
    m_names.clear();
    m_times.clear();
    m_stopwatches.clear();
    m_total.clear();
    m_stop = 0;
    m_noSteps = 0;
    m_callback = nullptr;
    m_children.clear();
}

void CProgress::Start(int steps, ProgressCallback callback)
{
    Clear();
    if (steps < 0)
        steps = 0;
    const size_t n = static_cast<size_t>(steps);
    m_stepCount = steps;
    // Fractions and children get one slot more than the step count, so that after the last
    // NextStep (current step == step count) GetPercent, SetStepValue and CreateChild still index a
    // valid slot.
    m_fractions.assign(n + 1, 0.0);
    m_stopwatches.assign(n, CStopwatch());
    if (n > 0)
        m_stopwatches[0].Start();
    m_names.assign(n, std::string());
    m_times.assign(n, std::string());
    m_callback = callback;
    m_children.resize(n + 1);
}

void CProgress::StartNamed(const std::vector<std::string>& names, ProgressCallback callback)
{
    Start(static_cast<int>(names.size()), callback);
    m_names = names;
}

void CProgress::SetNames(const std::vector<std::string>& names) { m_names = names; }

bool CProgress::NextStep()
{
    if (m_currentStep >= m_stepCount)
        return false;
    const size_t cur = static_cast<size_t>(m_currentStep);
    m_fractions[cur] = 1.0;
    // The stored time is measured from when this step's stopwatch was started, by Start for step 0
    // or by the previous NextStep.
    m_times[cur] = FormatString("%.3lf sec", m_stopwatches[cur].ElapsedSeconds());
    ++m_currentStep;
    if (m_currentStep < m_stepCount)
        m_stopwatches[static_cast<size_t>(m_currentStep)].Start();
    else
        m_total = FormatString("%.3lf sec", m_stopwatches[0].ElapsedSeconds());
    if (m_callback == nullptr)
        return true;
    // The step counter has already moved on before the callback runs, so stopping here does not
    // undo the step.
    return m_callback(GetPercent());
}

int CProgress::GetPercent()
{
    if (m_stepCount <= 0) {
        m_noSteps = 1;
        return 0;
    }
    m_percentSum = 0.0;
    // Example: 4 steps with current step 2 and fractions 1, 1, 0.5 sum to 2.5, which gives 2.5 ×
    // 100 / 4 = 62.5 and returns 62.
    for (int i = 0; i <= m_currentStep && i <= m_stepCount; ++i) {
        const size_t k = static_cast<size_t>(i);
        // A child's percentage, scaled to 0..1, takes the place of the step's own fraction.
        if (k < m_children.size() && m_children[k])
            m_percentSum += m_children[k]->GetPercent() / 100.0;
        else
            m_percentSum += m_fractions[k];
    }
    const double percent = m_percentSum * 100.0 / m_stepCount;
    // Fractions above 1 or reports after the last step must not push the bar past
    // its end, nor a negative fraction below its start.
    if (!(percent > 0.0))
        return 0;
    if (percent >= 100.0)
        return 100;
    return static_cast<int>(percent);
}

bool CProgress::SetStepValue(double fraction)
{
    // An unstarted object has no fraction slots to write to, so it answers false and changes
    // nothing.
    if (m_stepCount == 0)
        return false;
    m_fractions[static_cast<size_t>(m_currentStep)] = fraction;
    if (m_callback == nullptr)
        return true;
    return m_callback(GetPercent());
}

void CProgress::ReportStepValue(double fraction)
{
    if (m_stepCount == 0)
        return;
    m_fractions[static_cast<size_t>(m_currentStep)] = fraction;
    if (m_callback != nullptr)
        m_callback(GetPercent());
}

std::string CProgress::Report() const
{
    std::string text;
    for (int i = 0; i < m_stepCount; ++i) {
        const size_t k = static_cast<size_t>(i);
        const std::string& name = k < m_names.size() ? m_names[k] : std::string();
        text += name + " = " + m_times[k] + "\n";
    }
    text += "Full time = " + m_total;
    return text;
}

CProgress* CProgress::CreateChild(int step)
{
    // The step may equal the step count, because the spare slot exists too.
    if (step < 0 || step > m_stepCount || static_cast<size_t>(step) >= m_children.size())
        return nullptr;
    m_children[static_cast<size_t>(step)] = std::make_unique<CProgress>();
    return m_children[static_cast<size_t>(step)].get();
}

double CProgress::StepFraction(int step) const
{
    if (step < 0 || static_cast<size_t>(step) >= m_fractions.size())
        return 0.0;
    return m_fractions[static_cast<size_t>(step)];
}
