#pragma once
// Times a stage with a monotonic clock, so that a change of the wall clock during a
// long run cannot produce negative or absurd stage times.
#include <chrono>

class CStopwatch
{
public:
    using Clock = std::chrono::steady_clock;

    void Start() { m_start = Clock::now(); }
    void StartAt(Clock::time_point t) { m_start = t; }

    // Seconds since Start, to the millisecond.
    double ElapsedSeconds() const { return ElapsedSecondsAt(Clock::now()); }
    double ElapsedSecondsAt(Clock::time_point now) const
    {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_start);
        return static_cast<double>(ms.count()) / 1000.0;
    }

private:
    Clock::time_point m_start = Clock::now();
};
