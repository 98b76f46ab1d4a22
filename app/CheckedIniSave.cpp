#include "app/CheckedIniSave.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>
#include <cstdio>

namespace {

// Fills an open temporary file with bytes; false unless every byte reached the disk.
bool FillDraft(QTemporaryFile& draft, const QByteArray& bytes)
{
    const bool written = draft.write(bytes) == bytes.size() && draft.flush();
    draft.close();
    return written && QFileInfo(draft.fileName()).size() == bytes.size();
}

// The whole file, or an empty text for a file that does not exist yet. False when it
// exists and is no regular file or cannot be read.
bool ReadExisting(const QString& path, QByteArray& bytes)
{
    bytes.clear();
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    // A device or a pipe in the file's place would never end.
    if (!info.isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

bool WriteValues(const QString& path, const IniValues& values)
{
    QSettings file(path, QSettings::IniFormat);
    for (const auto& value : values)
        file.setValue(value.first, value.second);
    file.sync();
    return file.status() == QSettings::NoError;
}

// Qt keeps what it last wrote to a path in memory and hands that back to a reader of the
// same path, so the draft is read back from a copy under a fresh name.
bool HoldsValues(const QString& draftPath, const QString& pattern, const IniValues& values)
{
    QByteArray bytes;
    QTemporaryFile check(pattern);
    if (!ReadExisting(draftPath, bytes) || !check.open() || !FillDraft(check, bytes))
        return false;
    const QSettings file(check.fileName(), QSettings::IniFormat);
    if (file.status() != QSettings::NoError)
        return false;
    for (const auto& value : values) {
        if (file.value(value.first).toString() != value.second)
            return false;
    }
    return true;
}

}  // namespace

bool SaveIniValuesChecked(const QString& iniPath, const IniValues& values)
{
    QByteArray old;
    if (!ReadExisting(iniPath, old))
        return false;
    const QString pattern = iniPath + QStringLiteral(".XXXXXX");
    QTemporaryFile draft(pattern);
    if (!draft.open())
        return false;
    const QFileInfo target(iniPath);
    draft.setPermissions(target.exists() ? target.permissions()
                                         : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                               QFile::ReadOther);
    if (!FillDraft(draft, old) || !WriteValues(draft.fileName(), values) ||
        !HoldsValues(draft.fileName(), pattern, values))
        return false;
    // rename() replaces the old file in one step; QFile::rename would refuse an existing
    // target.
    if (std::rename(QFile::encodeName(draft.fileName()).constData(), QFile::encodeName(iniPath).constData()) != 0)
        return false;
    draft.setAutoRemove(false);
    return true;
}
