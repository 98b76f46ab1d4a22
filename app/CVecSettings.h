#pragma once
// The settings object: one member per setting plus the table that binds each member
// to its group, key, type and default, so that loading and saving are one loop.
// Members are public: the side panel, the dialogs and the document read and write
// them directly.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <string>
#include <vector>

#include "app/CSettingsItem.h"
#include "engine/CVecOptions.h"
#include "platform/SysColor.h"

class CVecSettings
{
public:
    CVecSettings();
    ~CVecSettings();
    // The table points into this object: copies would write into the original.
    CVecSettings(const CVecSettings&) = delete;
    CVecSettings& operator=(const CVecSettings&) = delete;

    // Settings file ---------------------------------------------------------------
    // Sets IniPath from ConfigDir and the application name, then reads every row.
    void Load();
    // Writes every row to IniPath; false when the file could not be written.
    bool Save();
    int ReadInt(const QString& group, const QString& key, int def) const;
    bool ReadBool(const QString& group, const QString& key, bool def) const;
    double ReadDouble(const QString& group, const QString& key, double def) const;
    QString ReadText(const QString& group, const QString& key, const QString& def) const;
    void WriteInt(const QString& group, const QString& key, int value) const;
    void WriteBool(const QString& group, const QString& key, bool value) const;
    void WriteDouble(const QString& group, const QString& key, double value) const;

    // Presets ----------------------------------------------------------------------
    // 0 written, 1 refused name or failed write (LastPresetError says why).
    int SavePreset(const CVecOptions& options, const QString& name);
    // 0 read, 1 no readable file (or refused name, or a file cut short inside a
    // line), 2 the file names no preset. The record changes only on 0.
    int LoadPreset(CVecOptions& options, const QString& name);
    int LoadPreset(CVecOptions* options, const QString& name);
    // Rebuilds PresetNames (predefined presets first); writes the fallback "Drawing"
    // preset when there is none. Returns the number of names.
    int UpdatePresetList();
    // The file a preset name is read from: ConfigDir/name.vpf, or when that does not
    // exist a preset file whose name matches without regard to case. Empty for a
    // refused name. Saving always writes ConfigDir/name.vpf.
    QString PresetPath(const QString& name) const;
    QString ExactPresetPath(const QString& name) const;
    bool IsPresetPredefined(const QString& name) const;
    // The same test for a full file path: Options/IsPredefined is not 0.
    static bool IsPresetFilePredefined(const QString& path);
    int DeletePresetFile(const QString& name) const;

    // The table, in registration order.
    std::vector<CSettingsItem> SettingsItems;
    // The folder of the settings file and the presets (native separators).
    QString ConfigDir;
    QString IniPath;
    QStringList PresetNames;
    QString LastPresetError;

    CVecOptions CurrentOptions;

    // Options
    bool WindowMode = true;
    bool SceletVis = false;
    int InfoResUnits = 0;
    bool IsShowVecHelper = true;
    bool IsShowStartUpDlg = true;
    bool IsEditSnapToGrid = false;
    double EditGridStep = 1.0;
    bool IsSnapToNode = false;
    double SnapToNodeDist = 2.0;
    bool ForceToBlackAndWhite = true;
    int ConvertToBWMethod = 0;
    int BrightnessThreshold = 128;
    int AdaptiveThreshold = 60;
    int AdaptiveThresholdRadius = 10;
    int PaletteColorsNumber = 4;
    bool IsPalSmooth = true;
    bool IsPalCorrectGrad = true;
    int RemovePixelArea = 5;
    int BlackNoise = 1;
    int WhiteNoise = 1;
    int DespeckleRadius = 1;
    int DespeckleThreshold = 50;
    int MedianMask = 3;
    bool IsVectorMedianFilter = false;
    bool EDCOMode = true;
    int ErodeDilate = 1;
    int OpeningClosing = 1;
    double GaussSigma = 1.0;
    int GaussMask = 5;
    double CannyGaussSigma = 1.0;
    double CannyLowThreshold = 33.0;
    double CannyHighThreshold = 33.0;
    double SegmSigma = 0.5;
    int GradThreshold = 20;
    int LevelSetColors = 8;
    int LevelSetMedianMask = 5;
    int LevelSetSpotSize = 1;
    int SmartBlurRadius = 10;
    int SmartBlurTolerance = 30;
    bool IsBackup = true;
    bool IsTestMode = false;
    bool IsAskVectorizeConfirmation = false;
    // LineDetector
    double MaxAngle = 10.0;
    double MinLineSize = 16.0;
    double MaxDistToCorner = 5.0;
    double LineSmoothTolerance = 1.5;
    // ViewSettings and viewer
    bool IsScrollBarMode = false;
    bool IsViewMainToolbar = true;
    bool IsViewRasterToolbar = true;
    bool IsViewVectorToolbar = true;
    bool IsViewInputZToolbar = false;
    bool IsViewStatusBar = true;
    int CodePageNum = 9;
    bool ScreenShotMode = false;
    bool IsFrame = false;
    bool ViewIsBezier = false;  // ViewSettings/IsBezier: the views' flag, not the options'
    bool IsShowWidth = false;
    int RasterFgColor = 8421504;
    int RasterBgColor = 16777215;
    int ViewBgColor = static_cast<int>(GetSysColor(COLOR_ACTIVEBORDER));
    int PolyColor = 16711680;
    int ClosedPolyColor = 10040064;
    int SelPolyColor = 255;
    int NodeColor = 16711680;
    int EndNodeColor = 16711680;
    int ArcColor = 2124031;
    int CircleColor = 65280;
    int IzolineColor = 204;
    bool IsNativePolylinesColors = false;
    bool IsNativePolygonesColors = true;
    bool ShowNodes = false;
    bool ShowEndNodes = false;
    // ZValueOptions
    bool ShowZValue = true;
    int ShowAtEveryN = 10;
    // Formats
    QString LastUsedOpenPath;
    int LastUsedSaveFilterIndex = 1;
    int LastUsedLoadFilterIndex = 1;
    bool DxfLineMode = false;
    bool Dxf2PointsLineMode = true;
    bool IsDontShowAgainOptionsDXF = false;
    int SVG_TopologyMode = 0;
    bool SVG_IsRemoveBackground = true;
    int SVG_BgColor = 16777215;
    bool IsDontShowAgainOptionsSVG = false;
    bool IsSavePolygones = true;
    bool IsSaveColor = false;
    bool IsSaveWidth = true;
    bool IsDontShowAgainOptionsShape = false;
    QString FileExt = QStringLiteral("xyz");
    bool ZCoord = true;
    bool Index = true;
    int Separator = 0;
    bool IsDontShowAgainOptionsXYZ = false;
    int FormatType = 5;
    bool IsSaveColorTable = true;
    bool IsDontShowAgainOptionsILDA = false;

    // The fallback "Drawing" options that the first listing of an empty folder writes.
    static void SetFallbackDrawing(CVecOptions& options);

private:
    void RegisterTable();
    void AddInt(const char* group, const char* key, int& member, int def);
    void AddBool(const char* group, const char* key, bool& member, bool def);
    void AddDouble(const char* group, const char* key, double& member, double def);
    void AddText(const char* group, const char* key, QString& member, const char* def);
    void AddText8(const char* group, const char* key, std::string& member, const char* def);
    QVariant ReadValue(const QString& path, const QVariant& def) const;
    QStringList ListPresetFiles() const;
    int RebuildPresetList();
};
