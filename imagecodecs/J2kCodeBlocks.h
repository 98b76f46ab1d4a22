#pragma once
// OpenJPEG sets up every code block of a tile (and its precincts) before it reads a byte of
// the tile's data: a few hundred bytes and about a microsecond each. A header of a few dozen
// bytes can ask for millions of them (code blocks of 4 x 4, or precincts of 2 x 2 that cut
// them to single pixels), so the codec bounds their count against the file's size.
#include "imagecore/CxFile.h"
#include "platform/WinTypes.h"

// Code blocks that decoding the code stream at `start` sets up, counted from SIZ and from the
// COD and COC segments of the main header and of every tile-part header in the file: never
// fewer than OpenJPEG makes, at most a few times more where tiles are smaller than the
// blocks. -1 when the main header cannot be read, or when so many tile parts set coding styles
// of their own that counting them would cost more than a tenth of a second. The file is left
// at `start`.
double J2kDeclaredCodeBlocks(CxFile* file, LONG start, bool jp2);
