#pragma once
// The frame every vector writer puts its file in: the bytes go to a temporary file
// beside the target (CSafeOutputFile), numbers are formatted in the C locale, and the
// temporary file becomes the file only when the writer finished it and every write, the
// flush and the close succeeded. A save that fails leaves an existing file as it was.
#include <cstdio>

#include "export/CClassicLocaleScope.h"
#include "platform/CSafeOutputFile.h"

// write(FILE*) puts the whole file and returns false when it knows the text is wrong or
// incomplete. True when the file is in place.
template <typename Write>
bool WriteOutputFile(const char* path, Write&& write)
{
    if (!path || !*path)
        return false;
    CSafeOutputFile out(path);
    if (!out.Open())
        return false;
    {
        const CClassicLocaleScope classic;
        if (!write(out.File()))
            out.MarkFailed();
    }
    return out.Commit();
}
