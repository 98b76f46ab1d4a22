/*
 * Runs one vector save. It rewrites duplicate ids in the caller's lists, builds the output path
 * with the format's extension, and rejects a code without a writer or a path without a file name.
 * It then calls the format's writer through CallWriter and turns the writer's return into a
 * SaveResult. Each outcome appends one line to report when one is given, and the success line
 * carries the elapsed time. The checks run in a fixed order (ids first, format second, file name
 * third), so the lists may change even when nothing is written.
 */
#include "export/SaveVectors.h"

#include <chrono>

#include "geometry/CVecPoint.h"
#include "platform/FormatString.h"
#include "geometry/CGeoTransform.h"
#include "geometry/CUnitsType.h"
#include "export/MakeIdsUnique.h"
#include "export/WriteAI.h"
#include "export/WriteDXF.h"
#include "export/WriteEPS.h"
#include "export/WriteHPGL.h"
#include "export/WriteILDA.h"
#include "export/WriteSVG.h"
#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"
#include "platform/MakePath.h"
#include "platform/SplitPath.h"

namespace
{
constexpr int kSvgKeyColour = 0xFF19FF;

// Every writer except ILDA returns 0 on success, and any other value counts as a failed file; ILDA
// alone reports a cut frame, which becomes SaveIldaOverflow. A code reaching default returns
// SaveFormatNotSupported, though SaveVectors filters such codes out first.
int CallWriter(const std::string& out, int formatCode, const int* imageSize, std::list<CVecCont>* contours,
               std::vector<CVecArc>* arcs, std::vector<CVecPoint>* points, const CGeoTransform& transform,
               const CUnitsType& units, const CImageResolution& resolution, const CUnitsValue& strokeWidth,
               const DxfLineOptions& dxfLines)
{
    const char* p = out.c_str();
    switch (formatCode)
    {
    case SaveFormatDxf:
        return WriteDXF(p, imageSize, contours, arcs, points, transform, units, dxfLines.polylinesAsLines,
                        dxfLines.twoPointPolylinesAsLines) == 0
                   ? SaveOk
                   : SaveFileNotWritten;
    case SaveFormatSvg:
        return WriteSVG(p, imageSize, contours, arcs, transform, units, strokeWidth, true, true, kSvgKeyColour) == 0
                   ? SaveOk
                   : SaveFileNotWritten;
    case SaveFormatEps:
        return WriteEPS(p, imageSize, contours, arcs, transform, units, resolution, true) == 0 ? SaveOk
                                                                                                : SaveFileNotWritten;
    case SaveFormatAi:
        return WriteAI(p, imageSize, contours, arcs, transform, units, resolution, true) == 0 ? SaveOk
                                                                                               : SaveFileNotWritten;
    case SaveFormatIlda:
        switch (WriteILDA(p, contours, arcs, 5, true))
        {
        case IldaWritten: return SaveOk;
        case IldaCut: return SaveIldaOverflow;
        default: return SaveFileNotWritten;
        }
    case SaveFormatHpgl:
        return WriteHPGL(p, imageSize, contours, arcs, transform, units, resolution) == 0 ? SaveOk
                                                                                          : SaveFileNotWritten;
    default:
        return SaveFormatNotSupported;
    }
}

// The name and extension of the output path, without its folder, for the report lines.
std::string FileNameOf(const std::string& path)
{
    const SplitPathParts parts = SplitPath(path);
    return parts.fname + parts.ext;
}
} // namespace

std::string SaveVectorsOutputPath(const std::string& path, int formatCode)
{
    const char* ext = SaveFormatExtension(formatCode);
    // Null for SaveFormatNone and for codes outside the table: the path is kept with whatever
    // extension it had.
    if (!ext)
        return path;
    const SplitPathParts parts = SplitPath(path);
    return MakePath(parts.drive, parts.dir, parts.fname, ext);
}

int SaveVectors(const char* path, int formatCode, const int* imageSize, std::list<CVecCont>* contours,
                std::vector<CVecArc>* arcs, std::vector<CVecPoint>* points, const CGeoTransform& transform,
                const CUnitsType& units, const CImageResolution& resolution, const CUnitsValue& strokeWidth,
                std::string* report, const DxfLineOptions& dxfLines)
{
    // Timed from the start, so the reported seconds include the id pass.
    const auto started = std::chrono::steady_clock::now();
    int nextId = 1;
    MakeIdsUnique(contours, arcs, nextId);

    // A null path counts as an empty one.
    const std::string out = SaveVectorsOutputPath(path ? path : "", formatCode);
    const std::string name = FileNameOf(out);
    if (!SaveFormatHasWriter(formatCode))
    {
        if (report)
            *report += FormatString("Vector format %d is not supported: no file written", formatCode);
        return SaveFormatNotSupported;
    }

    // The file name is checked on the path as given, before the extension is replaced.
    const std::string given = SplitPath(path ? path : "").fname;
    if (given.empty() || given == "." || given == "..")
    {
        // No file name at all (an empty path, or one naming a folder).
        if (report)
            *report += FormatString("Vectors could not be saved to \"%s\": no file name", path ? path : "");
        return SaveFileNotWritten;
    }
    const int result = CallWriter(out, formatCode, imageSize, contours, arcs, points, transform, units, resolution,
                                  strokeWidth, dxfLines);
    if (result == SaveFileNotWritten)
    {
        if (report)
            *report += FormatString("Vectors could not be saved to %s", name.c_str());
        return result;
    }
    // A cut ILDA frame still leaves a file, but it gets its own report line instead of the success
    // line.
    if (result == SaveIldaOverflow)
    {
        if (report)
            *report += "ILDA file format overflow: only first 65535 points was saved";
        return result;
    }
    if (report)
    {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        *report += FormatString("Vectors was saved to %s in %.1lf sec", name.c_str(), seconds);
    }
    return SaveOk;
}
