#pragma once
// Helpers of the georeference-file tests: a scratch folder, small files, TIFF and GeoTIFF
// images written here with libtiff and libgeotiff, stderr capture and GDAL look-ups.
#include <geotiff.h>
#include <geokeys.h>
#include <geovalues.h>
#include <tiffio.h>
#include <xtiffio.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace georeftest
{

class ScratchDir
{
public:
    ScratchDir()
    {
        char tmpl[] = "/tmp/qf-georef-test-XXXXXX";
        if (const char* made = mkdtemp(tmpl))
            m_path = made;
    }
    ~ScratchDir()
    {
        if (!m_path.empty())
            std::system(("rm -rf '" + m_path + "'").c_str());
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

inline std::string ReadBytes(const std::string& path)
{
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    std::fclose(f);
    return out;
}

inline std::string RunOutput(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

inline bool HaveProgram(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Everything written to the standard error stream (fd 2) while body runs.
inline std::string CaptureStderr(const std::function<void()>& body)
{
    std::fflush(stderr);
    char tmpl[] = "/tmp/qf-georef-stderr-XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd < 0) {
        body();
        return std::string();
    }
    const int saved = dup(2);
    dup2(fd, 2);
    body();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(fd);
    std::string text = ReadBytes(tmpl);
    unlink(tmpl);
    return text;
}

// Grey 8-bit pixels; value of pixel (x, y) is (x * 7 + y * 13) & 0xFF.
inline unsigned char PixelValue(int x, int y) { return static_cast<unsigned char>((x * 7 + y * 13) & 0xFF); }

inline void WritePixels(TIFF* tif, int width, int height)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
}

inline void WriteRows(TIFF* tif, int width, int height)
{
    std::vector<unsigned char> row(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            row[static_cast<size_t>(x)] = PixelValue(x, y);
        TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
    }
}

// A TIFF without any GeoTIFF tag.
inline bool WritePlainTiff(const std::string& path, int width, int height)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    WritePixels(tif, width, height);
    WriteRows(tif, width, height);
    TIFFClose(tif);
    return true;
}

// The georeference of a test GeoTIFF: either a north-up tie point with pixel scale, or a
// full model transformation (which may rotate).
struct GeoTiffLayout
{
    int width = 8;
    int height = 5;
    bool useMatrix = false;
    double ulx = 0, uly = 0, sizeX = 1, sizeY = 1;  // tie point and pixel scale
    // X = m[0]*col + m[1]*row + m[3], Y = m[4]*col + m[5]*row + m[7] at pixel corners.
    std::array<double, 16> matrix{};
    bool writeKeys = true;
};

inline bool WriteGeoTiff(const std::string& path, const GeoTiffLayout& layout)
{
    XTIFFInitialize();
    TIFF* tif = XTIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    WritePixels(tif, layout.width, layout.height);
    if (layout.useMatrix) {
        TIFFSetField(tif, TIFFTAG_GEOTRANSMATRIX, 16, layout.matrix.data());
    } else {
        double tie[6] = {0, 0, 0, layout.ulx, layout.uly, 0};
        double scale[3] = {layout.sizeX, layout.sizeY, 0};
        TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, 6, tie);
        TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, 3, scale);
    }
    if (layout.writeKeys) {
        GTIF* gtif = GTIFNew(tif);
        GTIFKeySet(gtif, GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeProjected);
        GTIFKeySet(gtif, GTRasterTypeGeoKey, TYPE_SHORT, 1, RasterPixelIsArea);
        GTIFKeySet(gtif, ProjectedCSTypeGeoKey, TYPE_SHORT, 1, 32633);
        GTIFWriteKeys(gtif);
        GTIFFree(gtif);
    }
    WriteRows(tif, layout.width, layout.height);
    XTIFFClose(tif);
    return true;
}

// GDAL's geotransform of a raster (X = g0 + g1*col + g2*row, Y = g3 + g4*col + g5*row at
// pixel corners), read with gdalinfo; false when GDAL is missing or finds none.
inline bool GdalGeoTransform(const std::string& path, std::array<double, 6>& gt)
{
    if (!HaveProgram("gdalinfo"))
        return false;
    const std::string json = RunOutput("gdalinfo -json '" + path + "' 2>/dev/null");
    const size_t key = json.find("\"geoTransform\"");
    if (key == std::string::npos)
        return false;
    const size_t open = json.find('[', key);
    if (open == std::string::npos)
        return false;
    const char* s = json.c_str() + open + 1;
    for (double& v : gt) {
        char* end = nullptr;
        v = std::strtod(s, &end);
        if (end == s)
            return false;
        s = end;
        while (*s == ',' || *s == ' ' || *s == '\n' || *s == '\r' || *s == '\t')
            ++s;
    }
    return true;
}

}  // namespace georeftest
