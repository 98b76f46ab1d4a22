#include "ui/CBusyWork.h"

#include <QEventLoop>
#include <QMetaObject>
#include <exception>
#include <thread>

#include "app/WaitCursor.h"

namespace
{
bool g_running = false;
}

bool CBusyWork::IsRunning()
{
    return g_running;
}

void CBusyWork::Run(const std::function<void()>& step)
{
    // A step started from within another one (there is no such caller) runs in place.
    if (g_running)
    {
        step();
        return;
    }
    g_running = true;
    const CWaitCursor waitCursor;
    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&step, &failure, &loop]() {
        try
        {
            step();
        }
        catch (...)
        {
            failure = std::current_exception();
        }
        // Queued behind every report the step posted, so those arrive first.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    g_running = false;
    if (failure)
        std::rethrow_exception(failure);
}
