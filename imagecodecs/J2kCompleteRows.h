#pragma once
// How much of a JPEG 2000 code stream cut short is really there: OpenJPEG decodes what a
// damaged stream holds without saying which parts were whole, so the tile parts are walked
// here from their headers.
#include "imagecore/CxFile.h"
#include "platform/WinTypes.h"

// Rows of the image's first component, from the top, that lie in rows of tiles whose every
// tile part is wholly in the file. `start` is where the JP2 file or code stream begins. -1
// when the stream cannot be walked.
long long J2kCompleteRows(CxFile* file, LONG start, bool jp2);

// Bytes the first tile part cut short declares beyond the end of the code stream (0 when
// every tile part up to the end lies in the file), -1 when the stream cannot be walked.
// OpenJPEG's lenient mode allocates a cut tile part at its declared length, so a few bytes
// can declare gigabytes: this is what the codec bounds before it asks for that mode.
long long J2kTilePartOvershoot(CxFile* file, LONG start, bool jp2);

// The most bytes any SOT segment of the code stream declares beyond the end of the file,
// every marker-like SOT counted, not only those the chain of tile parts reaches: OpenJPEG
// skips bytes it cannot read until it meets a marker, and in its lenient mode it allocates
// the tile part it finds there at its declared length. 0 when none runs past the end, -1
// when the file cannot be read.
long long J2kLargestTilePartOvershoot(CxFile* file, LONG start, bool jp2);

// Tiles the code stream's SIZ segment declares (0 when it cannot be found), read before
// OpenJPEG sees the header, which builds every tile's coding parameters at once. The file
// is left at `start`.
unsigned long long J2kDeclaredTiles(CxFile* file, LONG start, bool jp2);

// Whether the JP2 boxes before the code stream, the code stream's main header or its first
// SOT segment run past the end of the file: a file cut inside its headers, not a broken one.
// The file is left at `start`.
bool J2kHeaderCutShort(CxFile* file, LONG start, bool jp2);

// Whether the code stream ends with its end marker (EOC), as every whole one does. The file
// is left at `start`.
bool J2kEndsWithEndMarker(CxFile* file, LONG start, bool jp2);

// Rows of the first component the SIZ segment declares (0 when it cannot be read). The file
// is left at `start`.
unsigned long long J2kDeclaredHeight(CxFile* file, LONG start, bool jp2);
