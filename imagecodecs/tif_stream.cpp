#include "imagecodecs/tif_stream.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "imagecore/CxFile.h"

namespace {

const char kDefaultName[] = "TIFF IMAGE";
constexpr toff_t kAllOnes = ~static_cast<toff_t>(0);
constexpr toff_t kAllOnes32 = 0xFFFFFFFFu;

std::atomic<TiffStreamDebugHook> g_debugHook{nullptr};

// The last libtiff message of this thread. An error is never replaced by a later warning:
// the error is what explains the failure.
struct LastMessage
{
    char text[256] = {0};
    bool isError = false;
};
thread_local LastMessage t_message;
// libtiff drops a colour map it cannot read with a warning and goes on as if the page were
// grey; the decoder must know, so any message about the map is remembered.
thread_local bool t_colorMapDropped = false;

void StoreMessage(bool isError, const char* module, const char* format, va_list args)
{
    char body[224];
    std::vsnprintf(body, sizeof body, format ? format : "", args);
    if (std::strstr(body, "ColorMap") || std::strstr(body, "Colormap") || std::strstr(body, "colormap"))
        t_colorMapDropped = true;
    if (!isError && t_message.isError)
        return;
    if (module && *module)
        std::snprintf(t_message.text, sizeof t_message.text, "%s: %s", module, body);
    else
        std::snprintf(t_message.text, sizeof t_message.text, "%s", body);
    t_message.isError = isError;
}

// libtiff's own handlers would print to the error stream; these keep the text instead.
// Returning 1 tells libtiff that the message has been dealt with.
int QuietError(TIFF*, void*, const char* module, const char* format, va_list args)
{
    StoreMessage(true, module, format, args);
    return 1;
}

int QuietWarning(TIFF*, void*, const char* module, const char* format, va_list args)
{
    StoreMessage(false, module, format, args);
    return 1;
}

void StoreError(const char* module, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    StoreMessage(true, module, format, args);
    va_end(args);
}

void Trace(const char* text)
{
    const TiffStreamDebugHook hook = g_debugHook.load();
    if (hook)
        hook(text);
}

CxFile* AsFile(thandle_t handle) { return static_cast<CxFile*>(handle); }

}  // namespace

tmsize_t TiffStreamRead(thandle_t file, void* buffer, tmsize_t count)
{
    if (!file || !buffer || count <= 0)
        return 0;
    return static_cast<tmsize_t>(AsFile(file)->Read(buffer, 1, static_cast<size_t>(count)));
}

tmsize_t TiffStreamWrite(thandle_t file, void* buffer, tmsize_t count)
{
    if (!file || !buffer || count <= 0)
        return 0;
    return static_cast<tmsize_t>(AsFile(file)->Write(buffer, 1, static_cast<size_t>(count)));
}

toff_t TiffStreamSeek(thandle_t file, toff_t offset, int whence)
{
    if (offset == kAllOnes32 || offset == kAllOnes)
        return offset;
    if (!file || whence < SEEK_SET || whence > SEEK_END)
        return kAllOnes;
    // libtiff hands relative offsets over as two's-complement 64-bit values; the file
    // takes 32-bit signed ones, and a value that does not fit must not wrap into another
    // position.
    const int64_t signedOffset = static_cast<int64_t>(offset);
    const int64_t low = (whence == SEEK_SET) ? 0 : std::numeric_limits<LONG>::min();
    if (signedOffset < low || signedOffset > std::numeric_limits<LONG>::max())
        return kAllOnes;
    CxFile* f = AsFile(file);
    if (!f->Seek(static_cast<LONG>(signedOffset), whence))
        return kAllOnes;
    if (whence == SEEK_SET)
        return offset;
    const LONG position = f->Tell();
    return position < 0 ? kAllOnes : static_cast<toff_t>(position);
}

int TiffStreamClose(thandle_t) { return 0; }

toff_t TiffStreamSize(thandle_t file)
{
    if (!file)
        return 0;
    const LONG size = AsFile(file)->Size();
    return size < 0 ? 0 : static_cast<toff_t>(size);
}

int TiffStreamMap(thandle_t, void**, toff_t*) { return 0; }

void TiffStreamUnmap(thandle_t, void*, toff_t) {}

TIFF* TIFFOpenCxFile(CxFile* file, const char* mode)
{
    return TIFFOpenCxFile(file, kDefaultName, mode);
}

TIFF* TIFFOpenCxFile(CxFile* file, const char* name, const char* mode)
{
    if (!file || !mode)
        return nullptr;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, QuietError, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, QuietWarning, nullptr);
    // The handle copies the handlers; the options are not needed after the open. The
    // client data gives the file back (TIFFClientdata); the descriptor field is left
    // alone, since a pointer does not fit it.
    TIFF* tif = TIFFClientOpenExt(name ? name : kDefaultName, mode, static_cast<thandle_t>(file),
                                  TiffStreamRead, TiffStreamWrite, TiffStreamSeek,
                                  TiffStreamClose, TiffStreamSize, TiffStreamMap,
                                  TiffStreamUnmap, options);
    TIFFOpenOptionsFree(options);
    return tif;
}

const char* TiffStreamLastMessage() { return t_message.text; }

bool TiffStreamColorMapDropped() { return t_colorMapDropped; }

void ClearTiffStreamMessage()
{
    t_message.text[0] = '\0';
    t_message.isError = false;
    t_colorMapDropped = false;
}

void SetTiffStreamDebugHook(TiffStreamDebugHook hook) { g_debugHook.store(hook); }

TIFF* TiffStreamFdOpen(int, const char*, const char*)
{
    Trace("======tif_stream: TIFFFdOpen FAKE function return NULL.======\n");
    return nullptr;
}

TIFF* TiffStreamOpen(const char* path, const char* mode)
{
    Trace("======tif_stream: In TIFFOpen function.======\n");
    if (!path || !mode)
        return nullptr;
    // Only a look whether the file can be opened: a write mode here would truncate a file
    // that is never written afterwards.
    FILE* stream = std::fopen(path, "rb");
    if (!stream) {
        StoreError("TIFFOpen", "%s: Cannot open", path);
        return nullptr;
    }
    std::fclose(stream);
    return TiffStreamFdOpen(-1, path, mode);
}
