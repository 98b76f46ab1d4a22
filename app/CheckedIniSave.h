#pragma once
// Saving keys into a settings file in Qt's INI format so that the file is replaced only
// by a complete one. Qt's own writer lets a write that the disk or a file size limit
// stops short pass unnoticed: the cut file takes the place of the old one, and the
// save reports success. Here the new text goes to a draft beside the file (a copy of
// the file, so that keys written by others stay), is read back from a second copy,
// and replaces the file only when it holds every value.
#include <QString>
#include <utility>
#include <vector>

using IniValues = std::vector<std::pair<QString, QString>>;

// Sets each "Group/Key" to its text in the file at iniPath. False when the file could
// not be read or the complete new file could not be put in its place; the old file is
// then unchanged.
bool SaveIniValuesChecked(const QString& iniPath, const IniValues& values);
