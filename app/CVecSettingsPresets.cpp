// The preset operations of the settings object: named option records stored as
// "<name>.vpf" files in the configuration folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "app/CVecSettings.h"
#include "app/PresetFile.h"
#include "platform/PrivateProfile.h"

namespace {

// The suffix every preset file carries; ListPresetFiles matches it in any letter case.
QString PresetSuffix() { return QStringLiteral(".vpf"); }
// Far above any real preset; a larger file is not a preset and is not read whole.
constexpr qint64 kMaxPresetBytes = 1 << 20;

// Cuts as many characters as the suffix has, so it expects a name from ListPresetFiles: "Foo.VPF"
// gives "Foo".
QString BaseName(const QString& fileName) { return fileName.left(fileName.size() - PresetSuffix().size()); }

}  // namespace

// UpdatePresetList calls this on CurrentOptions itself, so the current options are overwritten
// before the fallback file is written.
void CVecSettings::SetFallbackDrawing(CVecOptions& o)
{
    o.PresetName = "Drawing";
    o.IsPredefined = true;
    o.UnitsType = 0;
    o.VecMode = 0;
    o.RasterPreprocessingMode = 0;
    o.IsWidthLimitMode = false;
    o.WidthLimit = 64;
    o.IsSmartTrace = true;
    o.IsSmooth = true;
    o.LeastSquareApprox = false;
    o.SmoothTolerance = 1.5;
    o.BridgeContLen = 3.0;
    o.DeadEndContLen = 3.0;
    o.AzimutBase = 15.0;
    o.MaxGapLen = 10.0;
    o.MinIsoContLen = 3.0;
    o.IsArcRecognize = true;
    o.MinAngle = 1.3089969754219055;
    o.MinArcLength = 50.0;
    o.IsOrtho = false;
    o.IsSnapToGrid = false;
    o.GridStep = 0.01;
    // IsBezier keeps the value it has.
}

// Without a configuration folder the list is empty, since a QDir on an empty path would be the
// working folder. Sorting by name regardless of case fixes which file PresetPath finds first.
QStringList CVecSettings::ListPresetFiles() const
{
    if (ConfigDir.isEmpty())
        return QStringList();
    // Name filters of QDir ignore letter case unless asked otherwise.
    return QDir(ConfigDir).entryList(QStringList(QStringLiteral("*.vpf")), QDir::Files,
                                     QDir::Name | QDir::IgnoreCase);
}

QString CVecSettings::ExactPresetPath(const QString& name) const
{
    if (!IsValidPresetName(name) || ConfigDir.isEmpty())
        return QString();
    return QDir::toNativeSeparators(QDir(ConfigDir).filePath(name + PresetSuffix()));
}

// Example: for "drawing" with only Drawing.vpf present, the exact path does not exist and the scan
// answers Drawing.vpf; with no match at all the missing exact path comes back, and LoadPreset's
// open then fails.
QString CVecSettings::PresetPath(const QString& name) const
{
    const QString exact = ExactPresetPath(name);
    if (exact.isEmpty() || QFileInfo::exists(exact))
        return exact;
    // Presets come from a file system that ignores case; find them the same way.
    const QDir dir(ConfigDir);
    for (const QString& file : ListPresetFiles()) {
        if (BaseName(file).compare(name, Qt::CaseInsensitive) == 0)
            return QDir::toNativeSeparators(dir.filePath(file));
    }
    return exact;
}

// Reads the key as an integer from the file's Options section; a missing file or key gives the
// default 0, so false.
bool CVecSettings::IsPresetFilePredefined(const QString& path)
{
    if (path.isEmpty())
        return false;
    return GetPrivateProfileIntA("Options", "IsPredefined", 0, QFile::encodeName(path).constData()) != 0;
}

bool CVecSettings::IsPresetPredefined(const QString& name) const
{
    return IsPresetFilePredefined(PresetPath(name));
}

// Goes through PresetPath, so the file removed may differ from the name in letter case; 1 for a
// refused name or a failed removal.
int CVecSettings::DeletePresetFile(const QString& name) const
{
    const QString path = PresetPath(name);
    if (path.isEmpty())
        return 1;
    return QFile::remove(path) ? 0 : 1;
}

int CVecSettings::SavePreset(const CVecOptions& options, const QString& name)
{
    // Cleared first, so a success leaves no earlier message behind.
    LastPresetError.clear();
    const QString path = ExactPresetPath(name);
    if (path.isEmpty()) {
        LastPresetError = QStringLiteral("Invalid preset name: \"%1\"").arg(name);
        return 1;
    }
    if (!WriteFileAtomically(path, FormatPresetText(options, name), LastPresetError))
        return 1;
    // The list is rebuilt so the new name appears; the fallback preset is not written here.
    RebuildPresetList();
    return 0;
}

int CVecSettings::LoadPreset(CVecOptions& options, const QString& name)
{
    LastPresetError.clear();
    const QString path = PresetPath(name);
    if (path.isEmpty()) {
        LastPresetError = QStringLiteral("Invalid preset name: \"%1\"").arg(name);
        return 1;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LastPresetError = QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
        return 1;
    }
    if (file.size() > kMaxPresetBytes) {
        LastPresetError = QStringLiteral("%1 is too large to be a preset").arg(path);
        return 1;
    }
    // Reads at most one byte past the limit, so a file that grew after the size check is still
    // refused once more than kMaxPresetBytes (1048576) bytes arrive.
    const QByteArray text = file.read(kMaxPresetBytes + 1);
    if (text.size() > kMaxPresetBytes) {
        LastPresetError = QStringLiteral("%1 is too large to be a preset").arg(path);
        return 1;
    }
    // A damaged text stops here, before parsing, so options is not touched.
    const QString damage = PresetTextDamage(text);
    if (!damage.isEmpty()) {
        LastPresetError = QStringLiteral("%1 %2").arg(path, damage);
        return 1;
    }
    const int result = ParsePresetText(text, options);
    // Any answer other than PresetParsed is passed on to the caller with this message.
    if (result != PresetParsed)
        LastPresetError = QStringLiteral("%1 names no preset").arg(path);
    return result;
}

int CVecSettings::LoadPreset(CVecOptions* options, const QString& name)
{
    // A null record answers 1 without reading any file.
    if (options == nullptr)
        return 1;
    return LoadPreset(*options, name);
}

int CVecSettings::RebuildPresetList()
{
    struct Entry
    {
        QString name;
        bool predefined;
    };
    std::vector<Entry> entries;
    const QDir dir(ConfigDir);
    for (const QString& file : ListPresetFiles()) {
        const QString name = BaseName(file);
        // A file whose base name IsValidPresetName refuses is left out of the list.
        if (!IsValidPresetName(name))
            continue;
        entries.push_back({name, IsPresetFilePredefined(dir.filePath(file))});
    }
    // Predefined presets first, each group in plain code-unit order (upper case
    // before lower case). Names are listed exactly as their files are named.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Example: with A.vpf predefined and a.vpf and B.vpf not, the list is A, B, a.
        if (a.predefined != b.predefined)
            return a.predefined;
        return a.name < b.name;
    });
    PresetNames.clear();
    PresetNames.reserve(static_cast<int>(entries.size()));
    for (const Entry& e : entries)
        PresetNames.append(e.name);
    return PresetNames.size();
}

int CVecSettings::UpdatePresetList()
{
    const int count = RebuildPresetList();
    if (count > 0)
        return count;
    // The fallback stays in CurrentOptions even when the write fails or there is no configuration
    // folder.
    SetFallbackDrawing(CurrentOptions);
    const QString name = QStringLiteral("Drawing");
    const QString path = ExactPresetPath(name);
    LastPresetError.clear();
    // Answers 0 for a refused path or a failed write, with the reason in LastPresetError when the
    // write gave one.
    if (path.isEmpty() || !WriteFileAtomically(path, FormatPresetText(CurrentOptions, name), LastPresetError))
        return 0;
    // Recounted from the folder, so the answer comes from the files found, not from the one just
    // written.
    return RebuildPresetList();
}
