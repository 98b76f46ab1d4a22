#pragma once
// What leaving the options page does to the settings object: the page's values become
// the current options, and the current options are stored as their preset. A changed
// predefined preset is never rewritten: it goes on under a new name, the old name with
// "2" appended (again while that names a predefined preset too).
#include <QString>

class CVecOptions;
class CVecSettings;
class QWidget;

// The page's record becomes the current options when they differ; a changed predefined
// preset is renamed. Afterwards the page's record equals the current options.
void TakePageOptions(CVecSettings& settings, CVecOptions& pageRecord);

// The name a changed predefined preset continues under.
QString NameForChangedPreset(const CVecSettings& settings, const QString& name);

// Writes the current options as the preset they name. An existing preset with other
// values is replaced only when the user agrees (a predefined one never: the options are
// renamed first). Returns true when the file was written; a failed write is reported.
bool StoreCurrentPreset(CVecSettings& settings, QWidget* parent);
