/*
 * Looks up a format code's file extension and tells which codes the save dispatcher can write;
 * both depend on the numbering in SaveFormatCode.h.
 */
#include "export/SaveFormatCode.h"

const char* SaveFormatExtension(int formatCode)
{
    // Indexed by code, so SaveFormatNone's slot is null.
    static const char* const kExtensions[] = {"dxf", "dxb", "shp", "mif", "wmf", "emf", nullptr,
                                              "svg", "eps", "ai",  "ild", "plt", "vff"};
    if (formatCode < 0 || formatCode >= static_cast<int>(sizeof(kExtensions) / sizeof(kExtensions[0])))
        return nullptr;
    return kExtensions[formatCode];
}

bool SaveFormatHasWriter(int formatCode)
{
    switch (formatCode)
    {
    case SaveFormatDxf:
    case SaveFormatSvg:
    case SaveFormatEps:
    case SaveFormatAi:
    case SaveFormatIlda:
    case SaveFormatHpgl:
        return true;
    default:
        return false;
    }
}
