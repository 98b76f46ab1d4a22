#include "export/GeoTiffGeoreference.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

#include <geotiff.h>
#include <xtiffio.h>

#include "export/GeorefFileAccess.h"
#include "imagecodecs/tif_stream.h"
#include "imagecore/CxIOFile.h"

namespace {

struct TiffCloser
{
    void operator()(TIFF* tif) const
    {
        if (tif)
            TIFFClose(tif);
    }
};
struct GeoCloser
{
    void operator()(GTIF* gtif) const
    {
        if (gtif)
            GTIFFree(gtif);
    }
};

// libgeotiff's own messages (a malformed key directory) would go to the error stream; they
// are kept for the failure text instead. The first message is the telling one.
thread_local std::string t_geoMessage;

void KeepGeoMessage(GTIF*, int, const char* format, ...)
{
    if (!t_geoMessage.empty() || !format)
        return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    t_geoMessage = text;
    while (!t_geoMessage.empty() && (t_geoMessage.back() == '\n' || t_geoMessage.back() == ' '))
        t_geoMessage.pop_back();
}

// Registers the GeoTIFF tags with libtiff once per process, before any directory is read.
void InitialiseGeoTiffTags()
{
    static std::once_flag once;
    std::call_once(once, [] { XTIFFInitialize(); });
}

}  // namespace

bool ReadGeoTiffAffine(const std::string& path, CAffine6& forward, std::string& error)
{
    UniqueFile stream = OpenRegularFile(path, error);
    if (!stream)
        return false;
    CxIOFile file(stream.get());
    InitialiseGeoTiffTags();
    ClearTiffStreamMessage();
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpenCxFile(&file, "r"));
    if (!tif) {
        const std::string reason = TiffStreamLastMessage();
        error = "\"" + path + "\" is not a readable TIFF file" +
                (reason.empty() ? std::string() : " (" + reason + ")");
        return false;
    }
    t_geoMessage.clear();
    // GTIFNew with a callback of our own for its messages.
    std::unique_ptr<GTIF, GeoCloser> gtif(GTIFNewEx(tif.get(), KeepGeoMessage, nullptr));
    if (!gtif) {
        error = "the GeoTIFF keys of \"" + path + "\" cannot be read" +
                (t_geoMessage.empty() ? std::string() : " (" + t_geoMessage + ")");
        return false;
    }
    double x[3] = {0.5, 1.5, 0.5};
    double y[3] = {0.5, 0.5, 1.5};
    for (int i = 0; i < 3; ++i) {
        if (!GTIFImageToPCS(gtif.get(), &x[i], &y[i])) {
            error = "\"" + path + "\" holds no GeoTIFF georeference (tie point with pixel "
                    "scale, or transformation matrix)" +
                    (t_geoMessage.empty() ? std::string() : " (" + t_geoMessage + ")");
            return false;
        }
    }
    // Pixel steps along a row (u) and down a column (v).
    const CAffine6 affine{x[0], x[1] - x[0], x[2] - x[0], y[0], y[1] - y[0], y[2] - y[0]};
    for (double value : affine) {
        if (!std::isfinite(value)) {
            error = "the GeoTIFF georeference of \"" + path + "\" is not finite";
            return false;
        }
    }
    const double det = affine[CGeoTransform::A] * affine[CGeoTransform::E] -
                       affine[CGeoTransform::B] * affine[CGeoTransform::D];
    if (det == 0.0 || !std::isfinite(det)) {
        error = "the GeoTIFF georeference of \"" + path + "\" maps the image onto a line";
        return false;
    }
    forward = affine;
    return true;
}
