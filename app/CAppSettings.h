#pragma once
// The program's one settings object: the settings table and values plus the
// per-user configuration folder that holds the settings file and the presets.
#include <QString>

#include "app/CVecSettings.h"

class CAppSettings : public CVecSettings
{
public:
    // Names the organisation and the application for the platform's settings store
    // and finds (creating it when missing) the configuration folder.
    CAppSettings();
    ~CAppSettings() = default;
};

// The global settings object, made on first use: no other object's construction
// order can see it half-built.
CAppSettings& AppSettings();

// Default background of the raster views: the system's active-border colour.
COLORREF DefaultViewBgColor();
