#pragma once
// Opening and reading the small text files that come with an image. They come from
// outside: only regular files are opened (a FIFO would block the open, a device would
// never end), and a read never takes more than its limit.
#include <cstdio>
#include <memory>
#include <string>

struct FileCloser
{
    void operator()(FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using UniqueFile = std::unique_ptr<FILE, FileCloser>;

// Opens a regular file for reading in binary mode; null with a reason in error otherwise.
UniqueFile OpenRegularFile(const std::string& path, std::string& error);

// True when OpenRegularFile would succeed.
bool RegularFileExists(const std::string& path);

// Reads the whole stream into content. False with a reason in error when the stream holds
// more than maxBytes or cannot be read.
bool ReadLimited(FILE* stream, size_t maxBytes, std::string& content, std::string& error);
