#include "app/PresetFile.h"

#include <QSaveFile>
#include <cmath>
#include <string>

#include "platform/PrivateProfile.h"

bool IsValidPresetName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1String("..")))
        return false;
    // Readers trim the value of the PresetName line: a name with blanks at either end
    // would load back as a different name from the file it came from.
    if (name.startsWith(QLatin1Char(' ')) || name.endsWith(QLatin1Char(' ')))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

namespace {

void AddLine(QByteArray& out, const char* key, const QByteArray& value)
{
    out += key;
    out += " = ";
    out += value;
    out += '\n';
}

QByteArray IntText(int v) { return QByteArray::number(v); }
QByteArray FlagText(bool v) { return v ? QByteArrayLiteral("1") : QByteArrayLiteral("0"); }
// QByteArray::number always formats in the C locale.
QByteArray DoubleText(double v) { return QByteArray::number(v, 'f', 6); }

class CPresetReader
{
public:
    explicit CPresetReader(const QByteArray& text) : m_text(text.toStdString()) {}

    bool Find(const char* key, std::string& value) const
    {
        return FindPrivateProfileValue(m_text, "Options", key, value);
    }

    // Ints as the profile functions read them: an empty value takes the default,
    // otherwise the leading integer.
    int Int(const char* key, int def) const
    {
        std::string v;
        if (!Find(key, v) || v.empty())
            return def;
        return ParseProfileInt(v);
    }

    // "0", "false" (any case) and an empty value are false, other texts true.
    bool Bool(const char* key, bool def) const
    {
        std::string v;
        if (!Find(key, v))
            return def;
        const QString t = QString::fromUtf8(v.c_str());
        return !(t.isEmpty() || t == QLatin1String("0") || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
    }

    // Text that is no finite number reads as 0.
    double Double(const char* key, double def) const
    {
        std::string v;
        if (!Find(key, v))
            return def;
        bool ok = false;
        const double d = QString::fromUtf8(v.c_str()).toDouble(&ok);
        return ok && std::isfinite(d) ? d : 0.0;
    }

    QString Text(const char* key) const
    {
        std::string v;
        if (!Find(key, v))
            return QString();
        return QString::fromUtf8(v.c_str(), static_cast<int>(v.size()));
    }

private:
    std::string m_text;
};

}  // namespace

QByteArray FormatPresetText(const CVecOptions& o, const QString& name)
{
    QByteArray out;
    out += "[Options]\n";
    AddLine(out, "PresetName", name.toUtf8());
    AddLine(out, "IsPredefined", FlagText(o.IsPredefined));
    AddLine(out, "UnitsType", IntText(o.UnitsType));
    AddLine(out, "RasterPreprocessingMode", IntText(o.RasterPreprocessingMode));
    AddLine(out, "IsSmartTrace", FlagText(o.IsSmartTrace));
    AddLine(out, "IsSmooth", FlagText(o.IsSmooth));
    AddLine(out, "IsBezier", FlagText(o.IsBezier));
    AddLine(out, "SmoothTolerance", DoubleText(o.SmoothTolerance));
    AddLine(out, "BridgeContLen", DoubleText(o.BridgeContLen));
    AddLine(out, "DeadEndContLen", DoubleText(o.DeadEndContLen));
    AddLine(out, "AzimutBase", DoubleText(o.AzimutBase));
    AddLine(out, "MaxGapLen", DoubleText(o.MaxGapLen));
    AddLine(out, "MinIsoContLen", DoubleText(o.MinIsoContLen));
    AddLine(out, "VecMode", IntText(o.VecMode));
    AddLine(out, "IsWidthLimitMode", FlagText(o.IsWidthLimitMode));
    AddLine(out, "WidthLimit", IntText(o.WidthLimit));
    AddLine(out, "IsArcRecognize", FlagText(o.IsArcRecognize));
    AddLine(out, "MinAngle", DoubleText(o.MinAngle));
    AddLine(out, "MinArcLength", DoubleText(o.MinArcLength));
    AddLine(out, "IsOrtho", FlagText(o.IsOrtho));
    AddLine(out, "IsSnapToGrid", FlagText(o.IsSnapToGrid));
    AddLine(out, "GridStep", DoubleText(o.GridStep));
    return out;
}

QString PresetTextDamage(const QByteArray& text)
{
    // No writer puts NUL bytes in a preset; a file whose tail a crash left zero-filled
    // holds them where its last lines were.
    if (text.contains('\0'))
        return QStringLiteral("holds NUL bytes, which no preset text has");
    // An interrupted save or copy stops anywhere: "GridStep = 0.12" of "0.123456" reads
    // as a number all the same, so a cut last line must not be read at all.
    const int lastLineStart = text.lastIndexOf('\n') + 1;
    if (!text.mid(lastLineStart).trimmed().isEmpty())
        return QStringLiteral("ends in the middle of a line: the file was cut short");
    return QString();
}

int ParsePresetText(const QByteArray& text, CVecOptions& options)
{
    const CPresetReader r(text);
    const QString name = r.Text("PresetName");
    if (name.isEmpty())
        return PresetUnnamed;
    CVecOptions o = options;
    o.PresetName = name.toUtf8().toStdString();
    o.IsPredefined = r.Bool("IsPredefined", false);
    o.UnitsType = r.Int("UnitsType", 0);
    o.RasterPreprocessingMode = r.Int("RasterPreprocessingMode", 0);
    o.IsSmartTrace = r.Bool("IsSmartTrace", false);
    o.IsSmooth = r.Bool("IsSmooth", true);
    o.LeastSquareApprox = false;
    o.IsBezier = r.Bool("IsBezier", false);
    o.SmoothTolerance = r.Double("SmoothTolerance", 1.5);
    o.BridgeContLen = r.Double("BridgeContLen", 3.0);
    o.DeadEndContLen = r.Double("DeadEndContLen", 3.0);
    o.AzimutBase = r.Double("AzimutBase", 15.0);
    o.MaxGapLen = r.Double("MaxGapLen", 10.0);
    o.MinIsoContLen = r.Double("MinIsoContLen", 3.0);
    o.VecMode = r.Int("VecMode", 0);
    o.IsWidthLimitMode = r.Bool("IsWidthLimitMode", false);
    o.WidthLimit = r.Int("WidthLimit", 64);
    o.IsArcRecognize = r.Bool("IsArcRecognize", false);
    o.MinAngle = r.Double("MinAngle", 1.3089969754219055);
    o.MinArcLength = r.Double("MinArcLength", 50.0);
    o.IsOrtho = r.Bool("IsOrtho", false);
    o.IsSnapToGrid = r.Bool("IsSnapToGrid", false);
    o.GridStep = r.Double("GridStep", 1.0);
    options = o;
    return PresetParsed;
}

bool WriteFileAtomically(const QString& path, const QByteArray& text, QString& error)
{
    QSaveFile file(path);
    // Unbuffered, so that a write the disk or a file size limit stops short fails here.
    // Buffered, the bytes go out only when the file is committed, and a short write
    // there is not noticed: the cut file replaced the old one and the save said yes.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = QStringLiteral("Cannot create %1: %2").arg(path, file.errorString());
        return false;
    }
    const qint64 written = file.write(text);
    if (written != text.size()) {
        const QString reason = written < 0 ? file.errorString()
                                           : QStringLiteral("only %1 of %2 bytes were written")
                                                 .arg(written)
                                                 .arg(text.size());
        error = QStringLiteral("Cannot write %1: %2").arg(path, reason);
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = QStringLiteral("Cannot save %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}
