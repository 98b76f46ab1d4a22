// Times the vectorisation routes on a 1-bit image file, and optionally the save.
//
//   vectorize_bench IMAGE [--mode 0|1] [--threads N] [--out FILE --format CODE]
//                   [--units U] [--arcs] [--tolerance T] [--opt NAME=VALUE ...]
//
// Without --out the engine runs on the image directly and the time of each of its
// stages is printed. With --out the document does the whole job the way the program
// does it: it loads the file, vectorises with its driver and saves with its save
// driver in the format of CODE (0 DXF, 7 SVG, 8 EPS, 9 AI, 10 ILDA, 11 HPGL; the
// format's extension replaces FILE's). No window exists, so the DXF options question
// counts as accepted; --units sets the run's unit index (4 pixels: the file then has
// one unit per pixel; otherwise the current options' unit), --arcs turns arc
// recognition on, --tolerance sets the smoothing tolerance, --opt sets one of the
// tracing options by its field name (IsSmartTrace, IsSmooth, IsBezier, IsArcRecognize,
// IsOrtho, IsSnapToGrid, MaxGapLen, BridgeContLen, DeadEndContLen, MinIsoContLen,
// AzimutBase, MinAngle, MinArcLength, GridStep). The save's time and the file's size come on a line of their own:
//   save_s=<s> bytes=<n> file=<path>
// Either way the last line is the summary:
//   total_s=<s> mpx_per_s=<v> contours=<n> points=<n> peak_mib=<m>
// where total_s covers the vectorisation alone (with --out: the document's driver,
// which also converts the image and hands the results over) and peak_mib is the
// resident-memory peak reached during it beyond what was resident before it.
#include <QImage>
#include <QString>

#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "app/CAppSettings.h"
#include "app/CVecDoc.h"
#include "app/VectorizeImage.h"
#include "bench/ProcessMemory.h"
#include "engine/CVecEngine.h"
#include "export/SaveVectors.h"
#include "imagecore/CxRaster.h"
#include "raster/QImageToCxRaster.h"

namespace
{
double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void PrintSummary(double seconds, double megapixels, const std::list<CVecCont>& contours, long long baseKb,
                  long long peakKb)
{
    long long points = 0;
    for (const CVecCont& c : contours)
        points += static_cast<long long>(c.size());
    const double peakMib = baseKb >= 0 && peakKb >= 0 ? (peakKb - baseKb) / 1024.0 : -1.0;
    std::printf("total_s=%.3f mpx_per_s=%.1f contours=%zu points=%lld peak_mib=%.1f\n", seconds,
                megapixels / seconds, contours.size(), points, peakMib);
}

// Tracing options given with --opt, applied over the current options of either run.
std::vector<std::pair<std::string, double>> overrides;

bool SetOption(CVecOptions& o, const std::string& name, double v)
{
    const std::pair<const char*, bool*> flags[] = {
        {"IsSmartTrace", &o.IsSmartTrace}, {"IsSmooth", &o.IsSmooth},       {"IsBezier", &o.IsBezier},
        {"IsArcRecognize", &o.IsArcRecognize}, {"IsOrtho", &o.IsOrtho}, {"IsSnapToGrid", &o.IsSnapToGrid}};
    for (const auto& [n, field] : flags)
        if (name == n)
            return *field = v != 0.0, true;
    const std::pair<const char*, double*> values[] = {
        {"MaxGapLen", &o.MaxGapLen},         {"BridgeContLen", &o.BridgeContLen},
        {"DeadEndContLen", &o.DeadEndContLen}, {"MinIsoContLen", &o.MinIsoContLen},
        {"AzimutBase", &o.AzimutBase},       {"MinAngle", &o.MinAngle},
        {"MinArcLength", &o.MinArcLength},   {"GridStep", &o.GridStep}};
    for (const auto& [n, field] : values)
        if (name == n)
            return *field = v, true;
    return false;
}

// The document's own load, vectorise and save drivers, each timed.
int RunDocument(const char* path, int mode, const char* outPath, int formatCode, int units, bool arcs,
                double tolerance)
{
    CVecDoc doc;
    auto t0 = std::chrono::steady_clock::now();
    if (doc.Load(QString::fromLocal8Bit(path)) != 0)
    {
        std::fprintf(stderr, "vectorize_bench: cannot read %s\n", path);
        return 1;
    }
    if (doc.Image.depth() != 1)
    {
        std::fprintf(stderr, "vectorize_bench: %s has %d bits per pixel; a black-and-white (1-bit) image is needed\n",
                     path, doc.Image.depth());
        return 1;
    }
    std::printf("load: %.3f s (%d x %d)\n", Seconds(t0), doc.Image.width(), doc.Image.height());

    AppSettings().CurrentOptions.VecMode = mode;
    if (units >= 0)
        AppSettings().CurrentOptions.UnitsType = units;
    if (arcs)
        AppSettings().CurrentOptions.IsArcRecognize = true;
    if (tolerance >= 0.0)
        AppSettings().CurrentOptions.SmoothTolerance = tolerance;
    for (const auto& [name, value] : overrides)
        SetOption(AppSettings().CurrentOptions, name, value);
    ResetPeak();
    const long long baseKb = StatusKb("VmRSS");
    t0 = std::chrono::steady_clock::now();
    doc.StartVectorizing();
    const double vectorizeSeconds = Seconds(t0);
    const long long peakKb = StatusKb("VmHWM");
    std::printf("vectorize: %.3f s\n", vectorizeSeconds);

    t0 = std::chrono::steady_clock::now();
    const int result = doc.SaveVector(QString::fromLocal8Bit(outPath), formatCode);
    const double saveSeconds = Seconds(t0);
    const std::string written = SaveVectorsOutputPath(outPath, formatCode);
    if (result == SaveIldaOverflow)
        std::printf("note: the ILDA frame was cut at 65535 points\n");
    else if (result != SaveOk)
    {
        std::fprintf(stderr, "vectorize_bench: saving %s failed (result %d)\n", written.c_str(), result);
        return 1;
    }
    struct stat st;
    const long long bytes = stat(written.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
    std::printf("save: %.3f s\n", saveSeconds);
    std::printf("save_s=%.3f bytes=%lld file=%s\n", saveSeconds, bytes, written.c_str());

    const double mpx = static_cast<double>(doc.Image.width()) * doc.Image.height() / 1e6;
    PrintSummary(vectorizeSeconds, mpx, doc.Contours, baseKb, peakKb);
    return 0;
}

int Usage()
{
    std::fprintf(stderr, "usage: vectorize_bench IMAGE [--mode 0|1] [--threads N] [--out FILE --format CODE] "
                         "[--units U] [--arcs] [--tolerance T] [--opt NAME=VALUE ...]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const char* path = argv[1];
    int mode = 1;
    const char* outPath = nullptr;
    int formatCode = -1;
    int units = -1;
    bool arcs = false;
    double tolerance = -1.0;
    for (int i = 2; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--mode" && i + 1 < argc)
            mode = std::atoi(argv[++i]);
        else if (arg == "--threads" && i + 1 < argc)
        {
            const int threads = std::atoi(argv[++i]);
            if (threads < 1)
                return Usage();
            omp_set_num_threads(threads);
        }
        else if (arg == "--units" && i + 1 < argc)
        {
            units = std::atoi(argv[++i]);
            if (units < 0 || units > 5)
                return Usage();
        }
        else if (arg == "--arcs")
            arcs = true;
        else if (arg == "--tolerance" && i + 1 < argc)
        {
            tolerance = std::atof(argv[++i]);
            if (!(tolerance >= 0.0))
                return Usage();
        }
        else if (arg == "--opt" && i + 1 < argc)
        {
            const std::string setting = argv[++i];
            const size_t eq = setting.find('=');
            CVecOptions probe;
            if (eq == std::string::npos || !SetOption(probe, setting.substr(0, eq), std::atof(setting.c_str() + eq + 1)))
                return Usage();
            overrides.emplace_back(setting.substr(0, eq), std::atof(setting.c_str() + eq + 1));
        }
        else if (arg == "--out" && i + 1 < argc)
            outPath = argv[++i];
        else if (arg == "--format" && i + 1 < argc)
        {
            char* end = nullptr;
            formatCode = static_cast<int>(std::strtol(argv[++i], &end, 10));
            if (end == argv[i] || *end != '\0')
                return Usage();
        }
        else
            return Usage();
    }
    if (mode != 0 && mode != 1)
        return Usage();
    if ((outPath == nullptr) != (formatCode < 0))
        return Usage();
    if (outPath)
    {
        if (!SaveFormatHasWriter(formatCode))
        {
            std::fprintf(stderr, "vectorize_bench: format code %d has no writer\n", formatCode);
            return 2;
        }
        return RunDocument(path, mode, outPath, formatCode, units, arcs, tolerance);
    }

    auto t0 = std::chrono::steady_clock::now();
    QImage image(QString::fromLocal8Bit(path));
    if (image.isNull())
    {
        std::fprintf(stderr, "vectorize_bench: cannot read %s\n", path);
        return 1;
    }
    if (image.depth() != 1)
    {
        std::fprintf(stderr, "vectorize_bench: %s has %d bits per pixel; a black-and-white (1-bit) image is needed\n",
                     path, image.depth());
        return 1;
    }
    if (image.format() != QImage::Format_Mono)
        image = image.convertToFormat(QImage::Format_Mono);
    std::printf("load: %.3f s (%d x %d)\n", Seconds(t0), image.width(), image.height());

    t0 = std::chrono::steady_clock::now();
    CxRaster raster;
    QImageToCxRaster(image, raster);
    if (raster.GetBpp() != 1)
    {
        std::fprintf(stderr, "vectorize_bench: cannot hold the raster: %s\n", raster.GetLastErrorText());
        return 1;
    }
    image = QImage();
    std::printf("convert: %.3f s\n", Seconds(t0));

    CVecEngine engine;
    engine.m_options.VecMode = mode;
    for (const auto& [name, value] : overrides)
        SetOption(engine.m_options, name, value);
    ResetPeak();
    const long long baseKb = StatusKb("VmRSS");
    t0 = std::chrono::steady_clock::now();
    if (mode == 1)
        engine.VectorizeOutline(raster, {}, nullptr);
    else
        engine.VectorizeCenterline(raster, {}, nullptr);
    const double total = Seconds(t0);
    const long long peakKb = StatusKb("VmHWM");

    const auto& names = engine.m_progress.Names();
    const auto& times = engine.m_progress.Times();
    for (size_t i = 0; i < names.size() && i < times.size(); ++i)
        std::printf("%s: %s\n", names[i].c_str(), times[i].c_str());
    const double mpx = static_cast<double>(raster.GetWidth()) * raster.GetHeight() / 1e6;
    PrintSummary(total, mpx, engine.m_contours, baseKb, peakKb);
    return 0;
}
