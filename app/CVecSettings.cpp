/*
 * Binds every setting member to a group, key, type and default in one table, then loads and saves
 * the whole table in one loop over its rows. The constructor fills the table with addresses of
 * this object's members, so the table is only valid inside the object that built it. Load must run
 * first: it sets IniPath, and until then every read answers its default and every single-key write
 * does nothing. Save writes all rows at once, while the Read and Write helpers reach single keys
 * outside the table through a fresh QSettings on each call.
 */
#include "app/CVecSettings.h"

#include "app/CheckedIniSave.h"
#include "app/CutIniLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <cmath>

namespace {

// Numbers go to the file in the C locale: QString::number never uses a decimal
// comma, whatever the user's locale.
QString DoubleText(double v) { return QString::number(v, 'f', 6); }

// Qt converts "nan", "inf" and numbers beyond the double range without complaint. No
// setting means anything by them, and the grid step or a tracing length would carry them
// into every coordinate of a run, so they read as 0, as any other text that is no number
// does (and as the preset reader has them).
double FiniteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace

// The rows store addresses of this object's members, so they are made here, once, and each later
// Load or Save walks them in this order.
CVecSettings::CVecSettings()
{
    // Capacity only; push_back still grows the vector if more rows are registered.
    SettingsItems.reserve(119);
    RegisterTable();
}

CVecSettings::~CVecSettings() = default;

// Member is an untyped pointer that Load and Save cast back by Type, so the tag set here must
// match the member's real type: Int for an int.
void CVecSettings::AddInt(const char* group, const char* key, int& member, int def)
{
    CSettingsItem item;
    item.Group = QLatin1String(group);
    item.Key = QLatin1String(key);
    item.Type = CSettingsItem::Int;
    item.Member = &member;
    item.DefaultInt = def;
    SettingsItems.push_back(item);
}

void CVecSettings::AddBool(const char* group, const char* key, bool& member, bool def)
{
    CSettingsItem item;
    item.Group = QLatin1String(group);
    item.Key = QLatin1String(key);
    item.Type = CSettingsItem::Bool;
    item.Member = &member;
    item.DefaultBool = def;
    SettingsItems.push_back(item);
}

void CVecSettings::AddDouble(const char* group, const char* key, double& member, double def)
{
    CSettingsItem item;
    item.Group = QLatin1String(group);
    item.Key = QLatin1String(key);
    item.Type = CSettingsItem::Double;
    item.Member = &member;
    item.DefaultDouble = def;
    SettingsItems.push_back(item);
}

void CVecSettings::AddText(const char* group, const char* key, QString& member, const char* def)
{
    CSettingsItem item;
    item.Group = QLatin1String(group);
    item.Key = QLatin1String(key);
    item.Type = CSettingsItem::Text;
    item.Member = &member;
    item.DefaultText = QString::fromUtf8(def);
    SettingsItems.push_back(item);
}

// A std::string member; its default is held as a QString like Text's and is turned into UTF-8
// bytes only when Load assigns it.
void CVecSettings::AddText8(const char* group, const char* key, std::string& member, const char* def)
{
    CSettingsItem item;
    item.Group = QLatin1String(group);
    item.Key = QLatin1String(key);
    item.Type = CSettingsItem::Text8;
    item.Member = &member;
    item.DefaultText = QString::fromUtf8(def);
    SettingsItems.push_back(item);
}

// Keys are the names in the file, and several differ from their members (SmartTrace for
// IsSmartTrace, ArcRec for IsArcRecognize). Renaming a key leaves the value stored under the old
// key unread, so the member falls back to its default. Most rows sit in the Options group,
// including members of this object that are not vectorisation options.
void CVecSettings::RegisterTable()
{
    // Rows bound through o write straight into CurrentOptions, so Load replaces the current
    // options field by field.
    CVecOptions& o = CurrentOptions;
    const char* opt = "Options";
    AddText8(opt, "PresetName", o.PresetName, "Drawing");
    AddBool(opt, "IsPredefined", o.IsPredefined, true);
    AddInt(opt, "RasterPreprocessingMode", o.RasterPreprocessingMode, 0);
    AddBool(opt, "SmartTrace", o.IsSmartTrace, true);
    AddBool(opt, "Smooth", o.IsSmooth, true);
    AddBool(opt, "LeastSquareApprox", o.LeastSquareApprox, false);
    AddDouble(opt, "SmoothTolerance", o.SmoothTolerance, 1.5);
    // Options/IsBezier feeds the options; ViewSettings/IsBezier further down is a separate row for
    // ViewIsBezier, told apart only by its group.
    AddBool(opt, "IsBezier", o.IsBezier, false);
    AddDouble(opt, "BridgeContLen", o.BridgeContLen, 3.0);
    AddDouble(opt, "DeadEndContLen", o.DeadEndContLen, 3.0);
    AddDouble(opt, "AzimutBase", o.AzimutBase, 15.0);
    AddDouble(opt, "MaxGapLen", o.MaxGapLen, 10.0);
    // The table default here is 0.0, while SetFallbackDrawing writes 3.0 into the same field of
    // CurrentOptions.
    AddDouble(opt, "MinIsolatedContLen", o.MinIsoContLen, 0.0);
    AddInt(opt, "VecMode", o.VecMode, 0);
    AddBool(opt, "WindowMode", WindowMode, true);
    AddBool(opt, "SceletVis", SceletVis, false);
    AddInt(opt, "UnitsType", o.UnitsType, 0);
    AddBool(opt, "SnapToGrid", o.IsSnapToGrid, false);
    AddDouble(opt, "GridStep", o.GridStep, 0.01);
    AddInt("ImageInfo", "InfoResUnits", InfoResUnits, 0);
    AddBool(opt, "IsWidthLimitMode", o.IsWidthLimitMode, false);
    AddInt(opt, "WidthLimit", o.WidthLimit, 64);
    AddBool(opt, "IsShowVecHelper", IsShowVecHelper, true);
    AddBool(opt, "IsShowStartUpDlg", IsShowStartUpDlg, true);
    // Defaults that also differ from SetFallbackDrawing: ArcRec is false here and true there,
    // OrthoRec true here and false there.
    AddBool(opt, "ArcRec", o.IsArcRecognize, false);
    AddDouble(opt, "ArcMinAngle", o.MinAngle, 1.3089969754219055);
    AddDouble(opt, "ArcMinLength", o.MinArcLength, 50.0);
    AddBool(opt, "OrthoRec", o.IsOrtho, true);
    const char* editor = "VectorEditor";
    AddBool(editor, "IsEditSnapToGrid", IsEditSnapToGrid, false);
    AddDouble(editor, "EditGridStep", EditGridStep, 1.0);
    AddBool(editor, "IsSnapToNode", IsSnapToNode, false);
    AddDouble(editor, "SnapToNodeDist", SnapToNodeDist, 2.0);
    AddBool(opt, "ForceToBlackAndWhite", ForceToBlackAndWhite, true);
    AddInt(opt, "ConvertToBWMethod", ConvertToBWMethod, 0);
    AddInt(opt, "BrightnessThreshold", BrightnessThreshold, 128);
    AddInt(opt, "AdaptiveThreshold", AdaptiveThreshold, 60);
    AddInt(opt, "AdaptiveThresholdRadius", AdaptiveThresholdRadius, 10);
    AddInt(opt, "PaletteColorsNumber", PaletteColorsNumber, 4);
    AddBool(opt, "IsPalSmooth", IsPalSmooth, true);
    AddBool(opt, "IsPalCorrectGrad", IsPalCorrectGrad, true);
    AddInt(opt, "RemovePixelArea", RemovePixelArea, 5);
    AddInt(opt, "BlackNoise", BlackNoise, 1);
    AddInt(opt, "WhiteNoise", WhiteNoise, 1);
    AddInt(opt, "DespeckleRadius", DespeckleRadius, 1);
    AddInt(opt, "DespeckleThreshold", DespeckleThreshold, 50);
    AddInt(opt, "MedianMask", MedianMask, 3);
    AddBool(opt, "IsVectorMedianFilter", IsVectorMedianFilter, false);
    AddBool(opt, "EDCOMode", EDCOMode, true);
    AddInt(opt, "ErodeDilate", ErodeDilate, 1);
    AddInt(opt, "OpeningClosing", OpeningClosing, 1);
    AddDouble(opt, "GaussSigma", GaussSigma, 1.0);
    AddInt(opt, "GaussMask", GaussMask, 5);
    AddDouble(opt, "CannyGaussSigma", CannyGaussSigma, 1.0);
    AddDouble(opt, "CannyLowThreshold", CannyLowThreshold, 33.0);
    AddDouble(opt, "CannyHighThreshold", CannyHighThreshold, 33.0);
    AddDouble(opt, "SegmSigma", SegmSigma, 0.5);
    AddInt(opt, "GradThreshold", GradThreshold, 20);
    AddInt(opt, "LevelSetColors", LevelSetColors, 8);
    AddInt(opt, "LevelSetMedianMask", LevelSetMedianMask, 5);
    AddInt(opt, "LevelSetSpotSize", LevelSetSpotSize, 1);
    AddInt(opt, "SmartBlurRadius", SmartBlurRadius, 10);
    AddInt(opt, "SmartBlurTolerance", SmartBlurTolerance, 30);
    AddBool("Backup", "IsBackup", IsBackup, true);
    AddBool(opt, "IsTestMode", IsTestMode, false);
    AddBool(opt, "IsAskVectorizeConfirmation", IsAskVectorizeConfirmation, false);
    const char* lines = "LineDetector";
    AddDouble(lines, "MaxAngle", MaxAngle, 10.0);
    AddDouble(lines, "MinLineSize", MinLineSize, 16.0);
    AddDouble(lines, "MaxDistToCorner", MaxDistToCorner, 5.0);
    AddDouble(lines, "LineSmoothTolerance", LineSmoothTolerance, 1.5);
    const char* view = "ViewSettings";
    AddBool(view, "IsScrollBarMode", IsScrollBarMode, false);
    AddBool(view, "IsViewMainToolbar", IsViewMainToolbar, true);
    AddBool(view, "IsViewRasterToolbar", IsViewRasterToolbar, true);
    AddBool(view, "IsViewVectorToolbar", IsViewVectorToolbar, true);
    AddBool(view, "IsViewInputZToolbar", IsViewInputZToolbar, false);
    AddBool(view, "IsViewStatusBar", IsViewStatusBar, true);
    AddInt("ViewerOptions", "CodePageNum", CodePageNum, 9);
    AddBool(view, "ScreenShotMode", ScreenShotMode, false);
    AddBool(view, "IsFrame", IsFrame, false);
    AddBool(view, "IsBezier", ViewIsBezier, false);
    AddBool(view, "IsShowWidth", IsShowWidth, false);
    AddInt(view, "RasterFgColor", RasterFgColor, 8421504);
    AddInt(view, "RasterBgColor", RasterBgColor, 16777215);
    // Computed from the system colour when the object is built, so this default can differ between
    // machines; a value in the file still wins.
    AddInt(view, "ViewBgColor", ViewBgColor, static_cast<int>(GetSysColor(COLOR_ACTIVEBORDER)));
    AddInt(view, "PolyColor", PolyColor, 16711680);
    AddInt(view, "ClosedPolyColor", ClosedPolyColor, 10040064);
    AddInt(view, "SelPolyColor", SelPolyColor, 255);
    AddInt(view, "NodeColor", NodeColor, 16711680);
    AddInt(view, "EndNodeColor", EndNodeColor, 16711680);
    AddInt(view, "ArcColor", ArcColor, 2124031);
    AddInt(view, "CircleColor", CircleColor, 65280);
    AddInt(view, "IzolineColor", IzolineColor, 204);
    AddBool(view, "IsNativePolylinesColors", IsNativePolylinesColors, false);
    AddBool(view, "IsNativePolygonesColors", IsNativePolygonesColors, true);
    AddBool(view, "ShowNodes", ShowNodes, false);
    AddBool(view, "ShowEndNodes", ShowEndNodes, false);
    AddBool("ZValueOptions", "ShowZValue", ShowZValue, true);
    AddInt("ZValueOptions", "ShowAtEveryN", ShowAtEveryN, 10);
    AddText("RasterFormat", "LastUsedOpenPath", LastUsedOpenPath, "");
    AddInt("VectorFormat", "LastUsedSaveFilterIndex", LastUsedSaveFilterIndex, 1);
    AddInt("VectorFormat", "LastUsedLoadFilterIndex", LastUsedLoadFilterIndex, 1);
    AddBool("DXF", "DxfLineMode", DxfLineMode, false);
    AddBool("DXF", "Dxf2PointsLineMode", Dxf2PointsLineMode, true);
    AddBool("DXF", "IsDontShowAgainOptionsDXF", IsDontShowAgainOptionsDXF, false);
    const char* svg = "SVGOptions";
    AddInt(svg, "SVG_TopologyMode", SVG_TopologyMode, 0);
    AddBool(svg, "SVG_IsRemoveBackground", SVG_IsRemoveBackground, true);
    AddInt(svg, "SVG_BgColor", SVG_BgColor, 16777215);
    AddBool(svg, "IsDontShowAgainOptionsSVG", IsDontShowAgainOptionsSVG, false);
    const char* shape = "ArcInfoShape";
    AddBool(shape, "IsSavePolygones", IsSavePolygones, true);
    AddBool(shape, "IsSaveColor", IsSaveColor, false);
    AddBool(shape, "IsSaveWidth", IsSaveWidth, true);
    AddBool(shape, "IsDontShowAgainOptionsShape", IsDontShowAgainOptionsShape, false);
    AddText("XYZ", "FileExt", FileExt, "xyz");
    AddBool("XYZ", "ZCoord", ZCoord, true);
    AddBool("XYZ", "Index", Index, true);
    AddInt("XYZ", "Separator", Separator, 0);
    AddBool("XYZ", "IsDontShowAgainOptionsXYZ", IsDontShowAgainOptionsXYZ, false);
    AddInt("ILDA", "FormatType", FormatType, 5);
    AddBool("ILDA", "IsSaveColorTable", IsSaveColorTable, true);
    AddBool("ILDA", "IsDontShowAgainOptionsILDA", IsDontShowAgainOptionsILDA, false);
}

void CVecSettings::Load()
{
    // Without a configuration folder there is no settings file, as there are no preset
    // files: the defaults hold, and nothing is read from or written to the file-system root.
    IniPath = ConfigDir.isEmpty()
                  ? QString()
                  : QDir::toNativeSeparators(ConfigDir + QDir::separator() +
                                             QCoreApplication::applicationName() +
                                             QStringLiteral(".ini"));
    // A value on a last line that the file's end cut off may be a fragment of what was
    // saved; that one setting keeps its default, as a setting the file lacks does.
    const QString cutKey = IniPath.isEmpty() ? QString() : KeyOfCutLastLineInFile(IniPath);
    // Every row is assigned whether or not the file has it, so after Load each member holds either
    // its file value or its table default, never what it held before.
    for (const CSettingsItem& item : SettingsItems) {
        const QString key = item.Path();
        // Only the one key that KeyOfCutLastLineInFile named is affected; an empty cutKey, as when
        // IniPath is empty, matches nothing.
        const bool cut = !cutKey.isEmpty() && key == cutKey;
        // For the cut key the file is not consulted at all; otherwise ReadValue reads the file and
        // answers def when the key is absent.
        const auto value = [this, &key, cut](const QVariant& def) { return cut ? def : ReadValue(key, def); };
        switch (item.Type) {
        // Text that is no integer converts to 0, not to the default: "abc" gives 0.
        case CSettingsItem::Int:
            *static_cast<int*>(item.Member) = value(item.DefaultInt).toInt();
            break;
        // QVariant reads the text "0", "false" and empty text as false and any other text as true,
        // so the "1" and "0" that Save writes come back unchanged.
        case CSettingsItem::Bool:
            *static_cast<bool*>(item.Member) = value(item.DefaultBool).toBool();
            break;
        // Example: GridStep stored as "inf" converts to infinity and is kept as 0.0, while
        // "0.010000" becomes 0.01.
        case CSettingsItem::Double:
            // QVariant's text-to-number conversion is locale-independent.
            *static_cast<double*>(item.Member) = FiniteOrZero(value(item.DefaultDouble).toDouble());
            break;
        case CSettingsItem::Text:
            *static_cast<QString*>(item.Member) = value(item.DefaultText).toString();
            break;
        // UTF-8 both ways: Save's QString::fromStdString decodes these same bytes, so a PresetName
        // with non-ASCII letters survives a save and a load.
        case CSettingsItem::Text8:
            *static_cast<std::string*>(item.Member) = value(item.DefaultText).toString().toUtf8().toStdString();
            break;
        // A row with any other tag leaves its member untouched.
        default:
            break;
        }
    }
}

// Writes the whole table, not only changed rows, in registration order, through
// SaveIniValuesChecked.
bool CVecSettings::Save()
{
    // No settings file path (Load not yet run, or no configuration folder): nothing is written and
    // the answer is failure.
    if (IniPath.isEmpty())
        return false;
    IniValues values;
    values.reserve(SettingsItems.size());
    for (const CSettingsItem& item : SettingsItems) {
        QString text;
        switch (item.Type) {
        case CSettingsItem::Int:
            text = QString::number(*static_cast<const int*>(item.Member));
            break;
        case CSettingsItem::Bool:
            text = *static_cast<const bool*>(item.Member) ? QStringLiteral("1") : QStringLiteral("0");
            break;
        case CSettingsItem::Double:
            // Six fixed decimals: 1.5 is written as "1.500000" and 0.01 as "0.010000".
            text = DoubleText(*static_cast<const double*>(item.Member));
            break;
        case CSettingsItem::Text:
            text = *static_cast<const QString*>(item.Member);
            break;
        case CSettingsItem::Text8:
            text = QString::fromStdString(*static_cast<const std::string*>(item.Member));
            break;
        default:
            // A row with an unknown tag writes no line at all rather than an empty value.
            continue;
        }
        values.emplace_back(item.Path(), text);
    }
    // The answer is what the checked write reports; the members are not touched either way.
    return SaveIniValuesChecked(IniPath, values);
}

// A new QSettings per call reads the file as it stands, so a key just written by WriteInt and its
// kin is seen at once.
QVariant CVecSettings::ReadValue(const QString& path, const QVariant& def) const
{
    // Before Load, or without a configuration folder, every read answers the caller's default.
    if (IniPath.isEmpty())
        return def;
    QSettings file(IniPath, QSettings::IniFormat);
    return file.value(path, def);
}

// Group and key are joined by '/', which QSettings takes as section and key in an INI file.
int CVecSettings::ReadInt(const QString& group, const QString& key, int def) const
{
    return ReadValue(group + QLatin1Char('/') + key, def).toInt();
}

bool CVecSettings::ReadBool(const QString& group, const QString& key, bool def) const
{
    return ReadValue(group + QLatin1Char('/') + key, def).toBool();
}

double CVecSettings::ReadDouble(const QString& group, const QString& key, double def) const
{
    // The same finite check as Load's Double rows: "nan" or "inf" read as 0.0, not as def.
    return FiniteOrZero(ReadValue(group + QLatin1Char('/') + key, def).toDouble());
}

QString CVecSettings::ReadText(const QString& group, const QString& key, const QString& def) const
{
    return ReadValue(group + QLatin1Char('/') + key, def).toString();
}

// Writes one key outside the table; the temporary QSettings writes it back when it is destroyed at
// the end of the statement.
void CVecSettings::WriteInt(const QString& group, const QString& key, int value) const
{
    if (IniPath.isEmpty())
        return;
    QSettings(IniPath, QSettings::IniFormat).setValue(group + QLatin1Char('/') + key, value);
}

void CVecSettings::WriteBool(const QString& group, const QString& key, bool value) const
{
    if (IniPath.isEmpty())
        return;
    QSettings(IniPath, QSettings::IniFormat).setValue(group + QLatin1Char('/') + key, value);
}

// The double goes to QSettings as a QVariant, so its text is QSettings' own, not DoubleText's.
void CVecSettings::WriteDouble(const QString& group, const QString& key, double value) const
{
    if (IniPath.isEmpty())
        return;
    QSettings(IniPath, QSettings::IniFormat).setValue(group + QLatin1Char('/') + key, value);
}
