#pragma once
// Runs a long step off the GUI thread while the GUI thread goes on painting: the wait
// cursor is shown, user input is held back until the step ends (so no second command can
// start), and the call returns only when the step is done, as if it had run in place.
// Whatever the step reports must reach widgets through queued calls.
#include <functional>

class CBusyWork
{
public:
    // True while a step runs.
    static bool IsRunning();
    // Runs the step on a worker thread; an exception it throws is thrown again here.
    static void Run(const std::function<void()>& step);
};
