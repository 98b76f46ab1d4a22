// The georeference readers and writer of CGeoTransform: control-point files (".grp"),
// world files and GeoTIFF keys, and the loaders that find them beside an image.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "export/CClassicLocaleScope.h"
#include "platform/CSafeOutputFile.h"
#include "geometry/CGeoTransform.h"
#include "export/GeoTiffGeoreference.h"
#include "export/GeorefFileAccess.h"
#include "export/GeorefFileNames.h"

namespace {

// A control-point file holds one short line per point; a few MiB is far beyond any real
// one and keeps a stray huge file from being read in whole.
constexpr size_t kMaxControlFileBytes = 4u << 20;
// A world file is six short lines.
constexpr size_t kMaxWorldFileBytes = 64u << 10;
// Lines longer than this are no point lines.
constexpr size_t kMaxLineLength = 255;
// Pixel positions beyond this are not pixels of any image; the fit's helper points are
// offset from them, which must stay within int.
constexpr long kMaxPixelCoordinate = 100000000L;

bool ParsePixel(const char*& text, int& value)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 0);
    if (end == text || errno == ERANGE || v < -kMaxPixelCoordinate || v > kMaxPixelCoordinate)
        return false;
    value = static_cast<int>(v);
    text = end;
    return true;
}

// strtod skips leading white space itself, as a scanf conversion does.
bool ParseFiniteNumber(const char*& text, double& value)
{
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || !std::isfinite(v))
        return false;
    value = v;
    text = end;
    return true;
}

// "x y X Y": pixel column and row (decimal, hexadecimal or octal as "%i" reads them), then
// the world position. Anything after the fourth value is ignored; rest, when given, is
// where the fourth value ended.
bool ParsePointLine(const std::string& line, CGeoControlPoint& point, const char** rest = nullptr)
{
    const char* s = line.c_str();
    CGeoControlPoint p;
    if (!ParsePixel(s, p.x) || !ParsePixel(s, p.y) || !ParseFiniteNumber(s, p.X) ||
        !ParseFiniteNumber(s, p.Y))
        return false;
    point = p;
    if (rest)
        *rest = s;
    return true;
}

// True when a number just read ended its word: "2.5e" or "2.5e+" is a number cut inside its
// exponent, not 2.5, and "2-0" is no number.
bool AtWordEnd(const char* s) { return *s == '\0' || std::isspace(static_cast<unsigned char>(*s)); }

std::vector<CGeoControlPoint> ParsePointLines(const std::string& content)
{
    CClassicLocaleScope classic;
    std::vector<CGeoControlPoint> points;
    // Editors on the platform the program comes from start UTF-8 text with a byte-order
    // mark; left in place it would hide the first point from the number parser.
    static const char kByteOrderMark[] = "\xEF\xBB\xBF";
    size_t start = content.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        const size_t length = end - start;
        CGeoControlPoint point;
        if (length <= kMaxLineLength && ParsePointLine(content.substr(start, length), point))
            points.push_back(point);
        start = end + 1;
    }
    return points;
}

// True for a last line without a line end that holds only one to four number-like words
// and yet is no point, or whose fourth value stops inside its word: a point line "x y X Y"
// that the file's end cut off before its fourth value was complete (an interrupted save or
// copy), "2680.125e+" of "2680.125e+03" among them. Text lines stay what they are, lines
// skipped as no point. A fourth value cut short inside its digits cannot be told from a
// whole one.
bool EndsInsidePointLine(const std::string& content)
{
    const size_t lastEnd = content.rfind('\n');
    const std::string lastLine = lastEnd == std::string::npos ? content : content.substr(lastEnd + 1);
    if (lastLine.size() > kMaxLineLength)
        return false;
    int words = 0;
    bool inWord = false;
    for (const char c : lastLine) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            inWord = false;
            continue;
        }
        if (c == '\0' || !std::strchr("0123456789+-.eExX", c))
            return false;
        if (!inWord)
            ++words;
        inWord = true;
    }
    if (words < 1 || words > 4)
        return false;
    CClassicLocaleScope classic;
    CGeoControlPoint ignored;
    const char* rest = nullptr;
    return !ParsePointLine(lastLine, ignored, &rest) || !AtWordEnd(rest);
}

// The numbers of a world file in file order; false when fewer than six whole numbers can be
// read. Each must end its word: a file cut inside the exponent of its last number
// ("3.7513202500e+" of "3.7513202500e+06") would otherwise place the image a million units
// off and read as sound.
bool ParseWorldNumbers(const std::string& content, double (&lines)[6])
{
    CClassicLocaleScope classic;
    const char* s = content.c_str();
    for (double& value : lines)
        if (!ParseFiniteNumber(s, value) || !AtWordEnd(s))
            return false;
    return true;
}

// "%i %i %lf %lf" per point in the C locale; false when a write failed.
bool PrintControlPoints(FILE* stream, const std::vector<CGeoControlPoint>& points)
{
    CClassicLocaleScope classic;
    for (const CGeoControlPoint& p : points) {
        if (std::fprintf(stream, "%i %i %lf %lf\n", p.x, p.y, p.X, p.Y) < 0)
            return false;
    }
    return !std::ferror(stream);
}

// A text file holds no NUL bytes. A file with some is damaged, often cut short by a crash
// that left its tail zero-filled; the numbers stop at the first NUL and would be read as
// fragments ("27" of "2740.5").
bool HoldsNulBytes(const std::string& content) { return content.find('\0') != std::string::npos; }

bool IsDegenerate(double a, double e, double b, double d)
{
    const double det = a * e - b * d;
    return det == 0.0 || !std::isfinite(det);
}

}  // namespace

int CGeoTransform::WriteControlPoints(const char* path)
{
    lastError.clear();
    if (!path || !*path) {
        lastError = "no control-point file name";
        return 1;
    }
    // Written beside the target and renamed over it when complete: a save that fails
    // part-way (a full disk, a file size limit) keeps the file that was there.
    CSafeOutputFile out(path);
    if (!out.Open()) {
        lastError = std::string("cannot create \"") + path + "\": " + std::strerror(errno);
        return 1;
    }
    if (!PrintControlPoints(out.File(), controlPoints))
        out.MarkFailed();
    if (!out.Commit()) {
        lastError = std::string("cannot write \"") + path + "\"";
        return 1;
    }
    return 0;
}

int CGeoTransform::WriteControlPoints(const char* path, bool skip)
{
    if (skip)
        return 0;
    return WriteControlPoints(path);
}

int CGeoTransform::ReadControlPoints(const char* path)
{
    lastError.clear();
    ClearControlPoints();
    const std::string name = path ? path : "";
    std::string error;
    UniqueFile stream = OpenRegularFile(name, error);
    if (!stream) {
        lastError = "control-point file: " + error;
        return 1;
    }
    std::string content;
    if (!ReadLimited(stream.get(), kMaxControlFileBytes, content, error)) {
        lastError = "control-point file \"" + name + "\": " + error;
        return 1;
    }
    stream.reset();
    if (HoldsNulBytes(content)) {
        lastError = "control-point file \"" + name + "\" holds NUL bytes: it is damaged or no text";
        return 1;
    }
    if (EndsInsidePointLine(content)) {
        lastError = "control-point file \"" + name + "\" ends inside a point line: it was cut short";
        return 1;
    }
    std::vector<CGeoControlPoint> points = ParsePointLines(content);
    if (points.empty()) {
        lastError = "control-point file \"" + name + "\" holds no line \"x y X Y\"";
        return 1;
    }
    // One fit for the whole file rather than one per point.
    controlPoints = std::move(points);
    mode = FromControlPoints;
    Update();
    return 0;
}

int CGeoTransform::ReadWorldFile(const char* path)
{
    double a, e, b, d, c, f;
    return ReadWorldFile(path, a, e, b, d, c, f);
}

int CGeoTransform::ReadWorldFile(const char* path, double& a, double& e, double& b, double& d,
                                 double& c, double& f)
{
    lastError.clear();
    const std::string name = path ? path : "";
    std::string error;
    UniqueFile stream = OpenRegularFile(name, error);
    if (!stream) {
        lastError = "world file: " + error;
        return 1;
    }
    std::string content;
    if (!ReadLimited(stream.get(), kMaxWorldFileBytes, content, error)) {
        lastError = "world file \"" + name + "\": " + error;
        return 1;
    }
    if (HoldsNulBytes(content)) {
        lastError = "world file \"" + name + "\" holds NUL bytes: it is damaged or no text";
        return 1;
    }
    double lines[6];
    if (!ParseWorldNumbers(content, lines)) {
        lastError = "world file \"" + name + "\" does not begin with six finite numbers";
        return 1;
    }
    // Lines in file order: x step per column, y step per column, x step per row,
    // y step per row, then the world position of the first pixel's centre.
    const double la = lines[0], ld = lines[1], lb = lines[2], le = lines[3];
    if (IsDegenerate(la, le, lb, ld)) {
        lastError = "world file \"" + name + "\" maps the image onto a line";
        return 1;
    }
    a = la;
    d = ld;
    b = lb;
    e = le;
    c = lines[4];
    f = lines[5];
    storedSetB = CAffine6{c, a, b, f, d, e};
    return 0;
}

int CGeoTransform::SetFromCoefficients(double a, double e, double b, double d, double c, double f)
{
    const CAffine6 values{c, a, b, f, d, e};
    for (double v : values) {
        if (!std::isfinite(v)) {
            lastError = "affine coefficients are not finite";
            return 1;
        }
    }
    forward = values;
    inverse = InvertAffine(forward);
    return 0;
}

int CGeoTransform::ReadGeoTiff(const char* path)
{
    lastError.clear();
    CAffine6 affine;
    std::string error;
    if (!ReadGeoTiffAffine(path ? path : "", affine, error)) {
        lastError = "GeoTIFF: " + error;
        return 1;
    }
    storedSetA = affine;
    return SetFromCoefficients(affine[A], affine[E], affine[B], affine[D], affine[C], affine[F]);
}

int CGeoTransform::ProbeGeoreference(const char* imagePath)
{
    const std::string image = imagePath ? imagePath : "";
    int flags = 0;
    if (HasGeoTiffExtension(image)) {
        CAffine6 ignored;
        std::string error;
        if (ReadGeoTiffAffine(image, ignored, error))
            flags |= SourceGeoTiff;
    }
    if (RegularFileExists(ControlPointFileName(image)))
        flags |= SourceControlFile;
    if (RegularFileExists(WorldFileName(image)))
        flags |= SourceWorldFile;
    sources = flags;
    return flags;
}

int CGeoTransform::LoadForTiff(const char* imagePath)
{
    const std::string image = imagePath ? imagePath : "";
    int flags = 0;
    std::string errors;
    const auto note = [&]() {
        if (!lastError.empty())
            errors += (errors.empty() ? "" : "; ") + lastError;
    };
    if (HasGeoTiffExtension(image)) {
        if (ReadGeoTiff(image.c_str()) == 0)
            flags |= SourceGeoTiff;
        note();
    }
    const std::string controlFile = ControlPointFileName(image);
    if (RegularFileExists(controlFile)) {
        if (ReadControlPoints(controlFile.c_str()) == 0)
            flags |= SourceControlFile;
        note();
    }
    const std::string worldFile = WorldFileName(image);
    if (RegularFileExists(worldFile)) {
        if (ReadWorldFile(worldFile.c_str()) == 0)
            flags |= SourceWorldFile;
        note();
    }
    lastError = errors;
    sources = flags;
    return flags;
}

int CGeoTransform::LoadGeoreference(const char* imagePath, int kind,
                                    char (&path)[kGeorefPathSize])
{
    if (std::memchr(path, '\0', kGeorefPathSize) == nullptr) {
        lastError = "the georeference file name is not terminated";
        return 2;
    }
    std::string name(path);
    const int result = LoadGeoreference(imagePath, kind, name);
    // The string form never hands back a name that does not fit.
    if (name.size() < kGeorefPathSize)
        std::memcpy(path, name.c_str(), name.size() + 1);
    return result;
}

int CGeoTransform::LoadGeoreference(const char* imagePath, int kind, std::string& path)
{
    lastError.clear();
    const size_t maxName = kGeorefPathSize - 1;
    if (kind == 0)
        return 0;
    if (kind == 1 || kind == 2) {
        if (path.empty()) {
            lastError = "no georeference file named";
            return 2;
        }
        if (path.size() > maxName) {
            lastError = "georeference file name longer than 259 characters";
            return 2;
        }
        if (kind == 1)
            return ReadControlPoints(path.c_str()) == 0 ? 3 : 2;
        double a, e, b, d, c, f;
        if (ReadWorldFile(path.c_str(), a, e, b, d, c, f) != 0)
            return 2;
        return SetFromCoefficients(a, e, b, d, c, f) == 0 ? 4 : 2;
    }
    if (kind != 4 && kind != 8 && kind != 16 && kind != 32) {
        lastError = "unknown georeference kind " + std::to_string(kind);
        return 2;
    }
    const std::string image = imagePath ? imagePath : "";
    const std::string controlFile = ControlPointFileName(image);
    const std::string worldFile = WorldFileName(image);
    const bool haveControl = RegularFileExists(controlFile);
    const bool haveWorld = RegularFileExists(worldFile);

    const auto tooLong = [&](const std::string& name) {
        if (name.size() <= maxName)
            return false;
        lastError = "\"" + name + "\" is longer than 259 characters";
        return true;
    };
    const auto useControl = [&]() {
        if (tooLong(controlFile) || ReadControlPoints(controlFile.c_str()) != 0)
            return 2;
        path = controlFile;
        return 3;
    };
    const auto useWorld = [&]() {
        double a, e, b, d, c, f;
        if (tooLong(worldFile) || ReadWorldFile(worldFile.c_str(), a, e, b, d, c, f) != 0 ||
            SetFromCoefficients(a, e, b, d, c, f) != 0)
            return 2;
        path = worldFile;
        return 4;
    };

    const bool controlFirst = (kind == 4 || kind == 16);
    const bool controlAllowed = (kind != 8);
    const bool worldAllowed = (kind != 4);
    if (controlFirst) {
        if (haveControl)
            return useControl();
        if (worldAllowed && haveWorld)
            return useWorld();
    } else {
        if (haveWorld)
            return useWorld();
        if (controlAllowed && haveControl)
            return useControl();
    }
    lastError = "no georeference file beside \"" + image + "\"";
    return 2;
}
