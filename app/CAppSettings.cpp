#include "app/CAppSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

CAppSettings::CAppSettings()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Halvorsted"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("halvorsted.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillforge Lite"));
    // The application's own folder under the user's configuration directory, so that
    // the settings file and the presets do not lie loose among other programs' files.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (!folder.isEmpty())
        QDir().mkpath(folder);  // a failure shows later as defaults and failed saves
    ConfigDir = QDir::toNativeSeparators(folder);
}

CAppSettings& AppSettings()
{
    static CAppSettings settings;
    return settings;
}

COLORREF DefaultViewBgColor() { return GetSysColor(COLOR_ACTIVEBORDER); }
