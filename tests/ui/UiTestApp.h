#pragma once
// One QApplication for the widget tests, on the offscreen platform, with HOME and the
// configuration folder in a private temporary folder so no test touches the user's
// settings. The folder is removed when the program ends.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QString>
#include <cstdlib>

class CUiTestApp
{
public:
    CUiTestApp()
    {
        char tmpl[] = "/tmp/qf_ui_home_XXXXXX";
        if (const char* dir = mkdtemp(tmpl))
        {
            m_home = QString::fromLocal8Bit(dir);
            qputenv("HOME", m_home.toLocal8Bit());
            qputenv("XDG_CONFIG_HOME", (m_home + QStringLiteral("/config")).toLocal8Bit());
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_RUNTIME_DIR", m_home.toLocal8Bit());
        static int argc = 1;
        static char name[] = "test_ui";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
    }
    ~CUiTestApp()
    {
        delete m_app;
        if (!m_home.isEmpty())
            QDir(m_home).removeRecursively();
    }
    const QString& Home() const { return m_home; }

private:
    QString m_home;
    QApplication* m_app = nullptr;
};

inline CUiTestApp& UiTestApp()
{
    static CUiTestApp app;
    return app;
}
