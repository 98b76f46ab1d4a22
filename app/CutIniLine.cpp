#include "app/CutIniLine.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Qt's own settings files never come near this; a larger file is not inspected.
constexpr qint64 kMaxInspectedBytes = 64 << 20;

// The group of the section header the text before the cut line ends in, or empty.
QByteArray LastSectionBefore(const QByteArray& text, int end)
{
    int lineEnd = end;
    while (lineEnd > 0) {
        const int lineStart = text.lastIndexOf('\n', lineEnd - 1) + 1;
        const QByteArray line = text.mid(lineStart, lineEnd - lineStart).trimmed();
        if (line.startsWith('[') && line.endsWith(']'))
            return line.mid(1, line.size() - 2).trimmed();
        lineEnd = lineStart - 1;
    }
    return QByteArray();
}

}  // namespace

QString KeyOfCutLastLine(const QByteArray& iniText)
{
    const int lastLineStart = iniText.lastIndexOf('\n') + 1;
    const QByteArray lastLine = iniText.mid(lastLineStart).trimmed();
    // Qt reads a line without "=" as nothing: only a value can be half there.
    const int equals = lastLine.indexOf('=');
    if (lastLine.isEmpty() || equals <= 0)
        return QString();
    const QByteArray key = lastLine.left(equals).trimmed();
    const QByteArray group = LastSectionBefore(iniText, lastLineStart - 1);
    if (group.isEmpty() || group == "General")
        return QString::fromUtf8(key);
    return QString::fromUtf8(group + '/' + key);
}

QString KeyOfCutLastLineInFile(const QString& path)
{
    // A device or a pipe in the file's place would never end; Qt's reader skips it too.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxInspectedBytes)
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return KeyOfCutLastLine(file.readAll());
}
