#include "ui/TakePageOptions.h"

#include <QFileInfo>
#include <QMessageBox>

#include "engine/CVecOptions.h"
#include "app/CVecSettings.h"
#include "app/PresetFile.h"
#include "ui/PanelPrompt.h"

namespace
{
const char* const kTitle = "Quillforge";
// Enough for any real clash; a folder that keeps answering "predefined" stops the search.
constexpr int kMaxRenames = 16;

// The preset file's values as the current options would compare with them: a preset
// file carries no least-squares flag, and its name may differ in letter case.
bool FileHoldsOptions(CVecSettings& settings, const QString& name, const CVecOptions& options)
{
    CVecOptions onDisk = options;
    if (settings.LoadPreset(onDisk, name) != 0)
        return false;
    onDisk.PresetName = options.PresetName;
    onDisk.LeastSquareApprox = options.LeastSquareApprox;
    return onDisk == options;
}
}  // namespace

QString NameForChangedPreset(const CVecSettings& settings, const QString& name)
{
    QString candidate = name + QLatin1Char('2');
    for (int i = 0; i < kMaxRenames && settings.IsPresetPredefined(candidate); ++i)
        candidate += QLatin1Char('2');
    return candidate;
}

void TakePageOptions(CVecSettings& settings, CVecOptions& pageRecord)
{
    CVecOptions& current = settings.CurrentOptions;
    if (!(pageRecord == current)) {
        const bool renamePredefined = current.IsPredefined && pageRecord.PresetName == current.PresetName;
        current = pageRecord;
        current.IsPredefined = false;
        if (renamePredefined)
            current.PresetName =
                NameForChangedPreset(settings, QString::fromStdString(current.PresetName)).toStdString();
    }
    // The page goes on from the options it handed over, name included, so that leaving
    // it again compares like with like.
    pageRecord = current;
}

bool StoreCurrentPreset(CVecSettings& settings, QWidget* parent)
{
    CVecOptions& current = settings.CurrentOptions;
    for (int attempt = 0; attempt <= kMaxRenames; ++attempt) {
        const QString name = QString::fromStdString(current.PresetName);
        const QString path = settings.ExactPresetPath(name);
        if (path.isEmpty() || !QFileInfo::exists(path) || FileHoldsOptions(settings, name, current))
            break;
        if (settings.IsPresetPredefined(name)) {
            current.PresetName = NameForChangedPreset(settings, name).toStdString();
            current.IsPredefined = false;
            continue;
        }
        const QString question = QStringLiteral("\"%1\" set of parameters is already exists. Overwrite it?").arg(name);
        if (PanelMessage(parent, QMessageBox::Question, QLatin1String(kTitle), question,
                         QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return false;
        break;
    }
    const QString name = QString::fromStdString(current.PresetName);
    if (settings.SavePreset(current, name) == 0)
        return true;
    PanelMessage(parent, QMessageBox::Warning, QLatin1String(kTitle),
                 QStringLiteral("The preset \"%1\" could not be saved.\n%2").arg(name, settings.LastPresetError),
                 QMessageBox::Ok);
    return false;
}
