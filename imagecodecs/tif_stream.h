#pragma once
// libtiff over the image library's CxFile: the client procedures that let libtiff read and
// write any CxFile (a disk file through CxIOFile, memory through CxMemFile) instead of an
// operating-system handle.
//
// libtiff's warnings and errors are kept quiet for every handle opened here: the operation
// that failed reports through its own result. The last message libtiff raised on the
// calling thread is kept, so a caller can still put a clear reason into its error text.
//
// libtiff's memory functions are the C allocator and the C library's byte functions in the
// system build already, so nothing of them is replaced here.
#include <tiffio.h>

class CxFile;

// Opens a libtiff handle over the file under the name "TIFF IMAGE". The file stays the
// caller's: closing the handle (TIFFClose) leaves it open and usable. Null when libtiff
// refuses the stream (not a TIFF, broken header, bad mode) or when file or mode is null.
TIFF* TIFFOpenCxFile(CxFile* file, const char* mode);
TIFF* TIFFOpenCxFile(CxFile* file, const char* name, const char* mode);

// The message of the last libtiff error (or, failing that, warning) raised on this thread
// by a handle of this adapter; empty when there was none since ClearTiffStreamMessage.
const char* TiffStreamLastMessage();
void ClearTiffStreamMessage();
// Whether, since ClearTiffStreamMessage, libtiff complained about a colour map (a map cut
// short or out of the file is dropped, and the page then passes for a grey one).
bool TiffStreamColorMapDropped();

// The client procedures themselves, given to libtiff by TIFFOpenCxFile. The client data is
// the CxFile. They are public so that they can be tested on their own.
tmsize_t TiffStreamRead(thandle_t file, void* buffer, tmsize_t count);
tmsize_t TiffStreamWrite(thandle_t file, void* buffer, tmsize_t count);
// Offset 0xFFFFFFFF (the 32-bit -1) and the all-ones 64-bit value come back unchanged
// without a seek. Whence 0 answers the offset itself, the other whences the new position.
// A seek the file rejects, or one that does not fit the file's 32-bit offsets, answers
// the all-ones value (libtiff's -1).
toff_t TiffStreamSeek(thandle_t file, toff_t offset, int whence);
// Never closes the file: its owner does.
int TiffStreamClose(thandle_t file);
// A file that cannot tell its size answers 0, so libtiff's size checks stay meaningful.
toff_t TiffStreamSize(thandle_t file);
// No memory mapping: libtiff reads through TiffStreamRead.
int TiffStreamMap(thandle_t file, void** base, toff_t* size);
void TiffStreamUnmap(thandle_t file, void* base, toff_t size);

// Where the adapter's two trace lines go (a debugger channel, a log); nowhere when no hook
// is set. The hook must not throw.
using TiffStreamDebugHook = void (*)(const char* text);
void SetTiffStreamDebugHook(TiffStreamDebugHook hook);

// Stand-ins for opening by descriptor and by path. Neither gives a handle: the library
// opens files itself and hands them to TIFFOpenCxFile. Both write a trace line to the hook.
TIFF* TiffStreamFdOpen(int fd, const char* name, const char* mode);
TIFF* TiffStreamOpen(const char* path, const char* mode);
