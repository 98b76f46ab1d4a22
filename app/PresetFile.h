#pragma once
// The preset file format: one [Options] section, one "Key = value" line per option
// in a fixed order, UTF-8 text, numbers in the C locale. The writer and the reader
// here are the only code that touches preset files, so they always agree.
#include <QByteArray>
#include <QString>

#include "engine/CVecOptions.h"

// A user-typed name may become a file name only when it is not empty and holds no
// path separator, no "..", no leading dot, no blank at either end and no control
// character.
bool IsValidPresetName(const QString& name);

// The whole file text for the options under the given name (the name, not the
// record's own PresetName, goes on the PresetName line).
QByteArray FormatPresetText(const CVecOptions& options, const QString& name);

// Why the text cannot be a whole preset file, or an empty string when it can be one.
// Every line a writer of preset files puts down ends with a line end, so text whose
// last line has none was cut off part-way, and its last value may be a fragment.
QString PresetTextDamage(const QByteArray& text);

// Results of ParsePresetText.
enum PresetParseResult { PresetParsed = 0, PresetUnnamed = 2 };

// Fills options from preset text; keys that are missing take the reader defaults.
// A text without a preset name gives PresetUnnamed and leaves options untouched.
int ParsePresetText(const QByteArray& text, CVecOptions& options);

// Writes the text to path as a whole or not at all (temporary file, then rename).
// False with a reason in error when it failed.
bool WriteFileAtomically(const QString& path, const QByteArray& text, QString& error);
