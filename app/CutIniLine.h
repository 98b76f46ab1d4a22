#pragma once
// Finding the value a cut settings file holds only in part. Every line the settings
// writer puts down ends with a line end; a file whose last line has none was cut off
// part-way (a copy stopped early, a disk that filled), and a "key=value" line there may
// hold a fragment of its value: "1.5" of "1.500000", "/ho" of "/home/map.png".
#include <QByteArray>
#include <QString>

// "Group/Key" of a "key=value" last line that has no line end, or an empty string when
// the last line is whole or holds no value. Keys before any section header are given
// without a group.
QString KeyOfCutLastLine(const QByteArray& iniText);

// The same for the file at path; empty when it cannot be read.
QString KeyOfCutLastLineInFile(const QString& path);
