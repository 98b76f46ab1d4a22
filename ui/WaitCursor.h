#pragma once
// The wait cursor for the life of a scope.
#include <QApplication>
#include <QCursor>
#include <QThread>

class CWaitCursor
{
public:
    // Only the GUI thread may change the cursor: a filter that the window runs on a worker
    // thread is already under the wait cursor its caller set there.
    CWaitCursor()
        : m_active(QCoreApplication::instance() != nullptr &&
                   QThread::currentThread() == QCoreApplication::instance()->thread())
    {
        if (m_active)
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~CWaitCursor()
    {
        if (m_active)
            QApplication::restoreOverrideCursor();
    }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    bool m_active;
};
