#pragma once
// An output file that appears under its real name only once it is complete.
//
// Everything is written to a temporary file beside the target (same folder, so the
// final rename cannot cross file systems); Commit() checks that every write, the flush
// and the close succeeded and only then renames the temporary file over the target.
// A save that fails at any point leaves an existing file untouched and no partial file
// behind. The temporary file gets the target's permissions when the target exists,
// otherwise those of a newly created file.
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

    // Creates the temporary file and opens it for writing; false when the folder
    // cannot take it (missing, not a folder, not writable).
    bool Open();
    FILE* File() const { return m_file; }
    const std::string& TempPath() const { return m_tempPath; }
    const std::string& TargetPath() const { return m_targetPath; }

    // For writers that open the file by name themselves: closes our handle but keeps
    // the temporary file (now empty) for them to write into.
    bool ReleaseHandle();
    // Records a failure the writer detected itself; Commit() will then refuse.
    void MarkFailed() { m_failed = true; }
    // Checks, closes and renames; on any failure removes the temporary file.
    bool Commit();
    // Removes the temporary file without touching the target.
    void Discard();

private:
    bool CloseHandle();

    std::string m_targetPath;
    std::string m_tempPath;
    FILE* m_file = nullptr;
    // The stream's buffer; it must outlive the stream, so it is freed only after fclose.
    std::unique_ptr<char[]> m_buffer;
    bool m_failed = false;
    bool m_done = false;
};
