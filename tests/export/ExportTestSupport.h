#pragma once
// Shared helpers of the export tests: a scratch folder, drawings built in code, the
// transform the document builds for a save, and access to the outside readers.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "geometry/CGeoTransform.h"
#include "geometry/CUnitsType.h"
#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"

namespace qftest
{
constexpr double kPi = 3.14159265358979323846;

// A fresh folder removed with everything in it at the end of the test.
class ScratchDir
{
public:
    ScratchDir()
    {
        char tmpl[] = "/tmp/qf-export-test-XXXXXX";
        const char* made = mkdtemp(tmpl);
        if (made)
            m_path = made;
    }
    ~ScratchDir()
    {
        if (!m_path.empty())
            std::system(("rm -rf '" + m_path + "'").c_str());
    }
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    // Names of the entries in the folder, sorted.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        std::istringstream in(RunOutput("ls -A '" + m_path + "'"));
        for (std::string line; std::getline(in, line);)
            names.push_back(line);
        return names;
    }

    static std::string RunOutput(const std::string& command)
    {
        std::string out;
        FILE* p = popen(command.c_str(), "r");
        if (!p)
            return out;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
            out.append(buf, n);
        pclose(p);
        return out;
    }

private:
    std::string m_path;
};

inline bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Runs a shell command; exit status, with stdout and stderr in output.
inline int Run(const std::string& command, std::string* output = nullptr)
{
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        out.append(buf, n);
    const int status = pclose(p);
    if (output)
        *output = out;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::string::size_type pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}

// A transform with world = (x, h - 1 - y) for a document point (x, y), in mm: the
// writers' expected values below are worked out in it. (The affine's input has pixel
// centres on whole numbers, half a pixel before the document's corners.)
inline CGeoTransform SaveTransform(int w, int h)
{
    CGeoTransform t;
    t.SetImage(w, h, 72, 72, 1);
    t.AddControlPoint(CGeoControlPoint(0, 0, 0.5, h - 1.5));
    t.AddControlPoint(CGeoControlPoint(w, 0, w + 0.5, h - 1.5));
    t.AddControlPoint(CGeoControlPoint(0, h, 0.5, -1.5));
    return t;
}

inline CUnitsType Units(int index)
{
    CUnitsType u;
    u.SetType(index);
    return u;
}

inline CVecCont Polyline(std::vector<C2DPoint> points, COLORREF colour = 0, bool closed = false,
                         bool filled = false)
{
    CVecCont c;
    for (const C2DPoint& p : points)
        c.push_back(p);
    c.color = colour;
    c.closed = closed;
    c.filled = filled;
    return c;
}

// A spline whose control points sit at the thirds of each segment unless given.
inline CVecCont Spline(std::vector<C2DPoint> points, std::vector<C2DPoint> ctrl = {}, COLORREF colour = 0)
{
    CVecCont c = Polyline(points, colour);
    c.spline = true;
    if (ctrl.empty())
    {
        for (size_t k = 0; k + 1 < points.size(); ++k)
        {
            ctrl.push_back(points[k] + (points[k + 1] - points[k]) * (1.0 / 3.0));
            ctrl.push_back(points[k] + (points[k + 1] - points[k]) * (2.0 / 3.0));
        }
    }
    for (const C2DPoint& p : ctrl)
        c.ctrl.push_back(p);
    return c;
}

inline CVecArc Arc(double cx, double cy, double r, double startDeg, double endDeg, bool full = false,
                   COLORREF colour = 0)
{
    CVecArc a(C2DPoint(cx, cy), r, startDeg * kPi / 180.0, endDeg * kPi / 180.0, full);
    a.color = colour;
    return a;
}

// Splits a text into whitespace-separated words.
inline std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Lines of a text that start with a given word.
inline std::vector<std::vector<std::string>> LinesStartingWith(const std::string& text, const std::string& word)
{
    std::vector<std::vector<std::string>> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        std::vector<std::string> w = Words(line);
        if (!w.empty() && w[0] == word)
            out.push_back(w);
    }
    return out;
}

// A grey image read from a binary PGM (P5) file, as Ghostscript writes it.
struct GreyImage
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;

    bool Load(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::string magic;
        in >> magic;
        int header[3] = {0, 0, 0};
        for (int i = 0; i < 3 && in;)
        {
            in >> std::ws;
            if (in.peek() == '#')
            {
                std::string comment;
                std::getline(in, comment);
                continue;
            }
            in >> header[i++];
        }
        in.get();
        width = header[0];
        height = header[1];
        const int maxval = header[2];
        if (magic != "P5" || width <= 0 || height <= 0 || maxval != 255)
            return false;
        pixels.resize(static_cast<size_t>(width) * height);
        in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
        return static_cast<size_t>(in.gcount()) == pixels.size();
    }
    // A PNG (as rsvg-convert writes it); transparent pixels count as white paper.
    bool LoadPng(const std::string& path)
    {
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str()))
            return false;
        image.format = PNG_FORMAT_GA;
        std::vector<unsigned char> ga(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, ga.data(), 0, nullptr))
            return false;
        width = static_cast<int>(image.width);
        height = static_cast<int>(image.height);
        pixels.resize(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = (ga[2 * i + 1] >= 128 && ga[2 * i] < 128) ? 0 : 255;
        return true;
    }
    bool Ink(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height && pixels[static_cast<size_t>(y) * width + x] < 128;
    }
    // Some ink within r pixels of (x, y).
    bool InkNear(double x, double y, int r) const
    {
        const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (Ink(cx + dx, cy + dy))
                    return true;
        return false;
    }
    int InkCount() const
    {
        int n = 0;
        for (unsigned char v : pixels)
            n += v < 128 ? 1 : 0;
        return n;
    }
};
} // namespace qftest
