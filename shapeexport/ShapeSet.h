#pragma once
// Creating, appending to and completing one shape file set (.shp, .shx, .dbf).
#include <string>

#include "shapeexport/CShapeHandle.h"
#include "shapeexport/DbfRow.h"
#include "shapeexport/Kestrum.h"

namespace kestrum {

enum class AppendResult { Ok, Refused, Failed };

// Creates the three files and writes their headers; null when a file cannot be created
// (already reported).
CShapeHandle* CreateShapeSet(const char* path, int flags, long shapeType);

// Appends one single-part record of n >= 1 points to the .shp and .shx and its row to
// the .dbf; `row` supplies the columns other than the id.
AppendResult AppendRecord(CShapeHandle& set, const structDPOINT* pts, long n, DbfRowValues row);

// Patches lengths, box and dBASE header, closes the files and frees the handle.
// False when anything failed since the set was created.
bool FinishShapeSet(CShapeHandle* set);

}  // namespace kestrum
