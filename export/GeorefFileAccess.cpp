/*
 * Opens a file from outside only when it is a regular file, handing back an owned stdio stream.
 * Reads a stream whole under a byte limit. RegularFileExists goes through the same open, so both
 * agree on what counts as a usable file.
 */
#include "export/GeorefFileAccess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

UniqueFile OpenRegularFile(const std::string& path, std::string& error)
{
    if (path.empty()) {
        error = "no file name";
        return UniqueFile();
    }
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open \"" + path + "\": " + std::strerror(errno);
        return UniqueFile();
    }
    struct stat info;
    // fstat on the open descriptor checks the file actually opened, not whatever the name points
    // to later.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = "\"" + path + "\" is not a regular file";
        return UniqueFile();
    }
    // Non-blocking has no effect on a regular file; clear it all the same.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // Once fdopen succeeds the stream owns the descriptor, and UniqueFile's fclose closes it.
    FILE* stream = ::fdopen(fd, "rb");
    if (!stream) {
        ::close(fd);
        error = "cannot open \"" + path + "\"";
        return UniqueFile();
    }
    return UniqueFile(stream);
}

bool RegularFileExists(const std::string& path)
{
    std::string ignored;
    // Opens and closes at once; the reason for a failure is discarded.
    return static_cast<bool>(OpenRegularFile(path, ignored));
}

bool ReadLimited(FILE* stream, size_t maxBytes, std::string& content, std::string& error)
{
    content.clear();
    char chunk[4096];
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, stream);
        if (got > 0) {
            // Checked before appending, so content never exceeds maxBytes. With 65536: a file of
            // exactly 65536 bytes fills 16 chunks and passes. One more byte fails on the 17th
            // read, since 65536 + 1 > 65536.
            if (content.size() + got > maxBytes) {
                error = "file is larger than " + std::to_string(maxBytes) + " bytes";
                // Cleared so a caller never acts on partial text.
                content.clear();
                return false;
            }
            content.append(chunk, got);
        }
        // A short read means end of file or an error; ferror below tells them apart.
        if (got < sizeof chunk)
            break;
    }
    if (std::ferror(stream)) {
        error = "file cannot be read";
        content.clear();
        return false;
    }
    return true;
}
