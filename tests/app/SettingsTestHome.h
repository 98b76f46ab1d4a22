#pragma once
// Every settings test runs with HOME and XDG_CONFIG_HOME in a private temporary
// folder, so no test can read or write the real user's configuration. The folder is
// removed when the test program ends.
#include <QByteArray>
#include <QDir>
#include <QString>
#include <cstdlib>

class CSettingsTestHome
{
public:
    CSettingsTestHome()
    {
        char tmpl[] = "/tmp/qf_settings_home_XXXXXX";
        const char* dir = mkdtemp(tmpl);
        if (dir == nullptr)
            return;
        m_path = QString::fromLocal8Bit(dir);
        qputenv("HOME", m_path.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_path + QStringLiteral("/config")).toLocal8Bit());
    }
    ~CSettingsTestHome()
    {
        if (!m_path.isEmpty())
            QDir(m_path).removeRecursively();
    }
    const QString& Path() const { return m_path; }

private:
    QString m_path;
};

inline const QString& SettingsTestHome()
{
    static const CSettingsTestHome home;
    return home.Path();
}
