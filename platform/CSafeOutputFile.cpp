#include "platform/CSafeOutputFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/SplitPath.h"

namespace
{
constexpr size_t kStreamBuffer = size_t(64) << 10;

// Mode of a newly created file under the process umask. umask() can only be read by
// setting it, so it is set back at once.
mode_t NewFileMode()
{
    const mode_t mask = umask(022);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// The file a save really replaces: a symbolic link is followed, so the link stays a link.
std::string ResolvedTarget(const std::string& path)
{
    struct stat st;
    if (path.empty() || lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : path;
}

// True for a target that exists and is no regular file.
bool IsSpecialFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// mkstemp() with the template given; -1 when it fails.
int MakeTemp(std::string& path)
{
    std::vector<char> buf(path.begin(), path.end());
    buf.push_back('\0');
    const int fd = mkstemp(buf.data());
    if (fd >= 0)
        path.assign(buf.data());
    return fd;
}
} // namespace

CSafeOutputFile::CSafeOutputFile(std::string targetPath) : m_targetPath(ResolvedTarget(targetPath)) {}

CSafeOutputFile::~CSafeOutputFile()
{
    if (!m_done)
        Discard();
}

bool CSafeOutputFile::Open(bool readBack)
{
    if (m_file || !m_tempPath.empty() || m_targetPath.empty() || m_done)
        return false;
    if (IsSpecialFile(m_targetPath))
    {
        m_file = fopen(m_targetPath.c_str(), readBack ? "w+b" : "wb");
        return m_file != nullptr;
    }

    // The name of the target plus a suffix; a name already close to the file system's
    // limit falls back to a short hidden name in the same folder.
    std::string temp = m_targetPath + ".tmp-XXXXXX";
    int fd = MakeTemp(temp);
    if (fd < 0 && errno == ENAMETOOLONG)
    {
        temp = SplitPath(m_targetPath).dir + ".qf-save-XXXXXX";
        fd = MakeTemp(temp);
    }
    if (fd < 0)
    {
        // A folder that takes no new file may still hold a file the user can write: it
        // is written in place rather than not at all.
        struct stat st;
        if (stat(m_targetPath.c_str(), &st) != 0)
            return false;
        m_file = fopen(m_targetPath.c_str(), readBack ? "w+b" : "wb");
        return m_file != nullptr;
    }
    m_tempPath = temp;

    struct stat st;
    const mode_t mode = (stat(m_targetPath.c_str(), &st) == 0) ? (st.st_mode & 07777) : NewFileMode();
    fchmod(fd, mode);

    m_file = fdopen(fd, readBack ? "w+b" : "wb");
    if (!m_file)
    {
        close(fd);
        unlink(m_tempPath.c_str());
        m_tempPath.clear();
        return false;
    }
    // Drawings run to many megabytes: a buffer of 64 KiB saves thousands of small writes
    // over the stream's own one. A larger one saves no time on the writes but is fresh
    // memory, a page fault every 4 KiB (on a virtual machine, more than the writes).
    // Without it the stream keeps its own.
    m_buffer.reset(new (std::nothrow) char[kStreamBuffer]);
    if (m_buffer && setvbuf(m_file, m_buffer.get(), _IOFBF, kStreamBuffer) != 0)
        m_buffer.reset();
    return true;
}

bool CSafeOutputFile::CloseHandle()
{
    if (!m_file)
        return true;
    bool ok = fflush(m_file) == 0 && !ferror(m_file);
    if (ok && fsync(fileno(m_file)) != 0 && errno != EINVAL)
        ok = false;
    if (fclose(m_file) != 0)
        ok = false;
    m_file = nullptr;
    m_buffer.reset();
    return ok;
}

bool CSafeOutputFile::Commit()
{
    if (m_done || (m_tempPath.empty() && !m_file))
        return false;
    const bool ok = CloseHandle() && !m_failed;
    if (m_tempPath.empty())
    {
        // Written in place: there is nothing to rename, only the outcome to tell.
        m_done = true;
        return ok;
    }
    if (!ok || rename(m_tempPath.c_str(), m_targetPath.c_str()) != 0)
    {
        Discard();
        return false;
    }
    m_done = true;
    return true;
}

void CSafeOutputFile::Discard()
{
    if (m_file)
    {
        fclose(m_file);
        m_file = nullptr;
        m_buffer.reset();
    }
    if (!m_tempPath.empty())
        unlink(m_tempPath.c_str());
    m_tempPath.clear();
    m_done = true;
}
