#pragma once
// The wait cursor for the life of a scope, restored also when the work in it throws.
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QThread>

class CWaitCursor
{
public:
    // Only the GUI thread of a GUI application may change the cursor: work that the window
    // runs on a worker thread is already under the wait cursor its caller set there.
    CWaitCursor()
        : m_active(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
                   QThread::currentThread() == QCoreApplication::instance()->thread())
    {
        if (m_active)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~CWaitCursor()
    {
        if (m_active)
            QGuiApplication::restoreOverrideCursor();
    }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    bool m_active;
};
