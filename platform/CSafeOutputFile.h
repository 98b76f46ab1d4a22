#pragma once
// An output file that appears under its real name only once it is complete.
//
// Everything is written to a temporary file beside the target (same folder, so the
// final rename cannot cross file systems); Commit() checks that every write, the flush
// and the close succeeded and only then renames the temporary file over the target.
// A save that fails at any point leaves an existing file untouched and no partial file
// behind. The temporary file gets the target's permissions when the target exists,
// otherwise those of a newly created file.
//
// A symbolic link is followed, so that the file it names is replaced and the link stays.
// A target that exists but is no regular file (a device such as /dev/null, a pipe) cannot
// be replaced by a rename, which would put a file in the device's place: it is written in
// place, and Commit() reports whether every write reached it.
#include <cstdio>
#include <memory>
#include <string>

class CSafeOutputFile
{
public:
    explicit CSafeOutputFile(std::string targetPath);
    ~CSafeOutputFile();

    CSafeOutputFile(const CSafeOutputFile&) = delete;
    CSafeOutputFile& operator=(const CSafeOutputFile&) = delete;

    // Creates the temporary file (or opens the device) for writing, and for reading back
    // what was written when readBack is set; false when the folder cannot take it
    // (missing, not a folder, not writable).
    bool Open(bool readBack = false);
    FILE* File() const { return m_file; }

    // Records a failure the writer detected itself; Commit() will then refuse.
    void MarkFailed() { m_failed = true; }
    // Checks, closes and renames; on any failure removes the temporary file.
    bool Commit();
    // Removes the temporary file without touching the target.
    void Discard();

private:
    bool CloseHandle();

    std::string m_targetPath;
    std::string m_tempPath;  // empty when the target is written in place
    FILE* m_file = nullptr;
    // The stream's buffer; it must outlive the stream, so it is freed only after fclose.
    std::unique_ptr<char[]> m_buffer;
    bool m_failed = false;
    bool m_done = false;
};
