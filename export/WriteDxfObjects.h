#pragma once
// The OBJECTS section of our DXF files.
#include <dxflib/dl_dxf.h>

class CBufferedDxfWriter;

// Writes the default objects (named dictionaries, layouts, styles) that dxflib provides,
// each with the owner handle readers check. dxflib writes them without owners, and strict
// readers (ezdxf's audit, AutoCAD's recover) then repair every file we save.
void WriteDxfObjects(DL_Dxf& dxf, CBufferedDxfWriter& dw);
