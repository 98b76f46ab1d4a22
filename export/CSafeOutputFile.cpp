#include "export/CSafeOutputFile.h"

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

CSafeOutputFile::CSafeOutputFile(std::string targetPath) : m_targetPath(std::move(targetPath)) {}

CSafeOutputFile::~CSafeOutputFile()
{
    if (!m_done)
        Discard();
}

bool CSafeOutputFile::Open()
{
    if (m_file || !m_tempPath.empty() || m_targetPath.empty())
        return false;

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
        return false;
    m_tempPath = temp;

    struct stat st;
    const mode_t mode = (stat(m_targetPath.c_str(), &st) == 0) ? (st.st_mode & 07777) : NewFileMode();
    fchmod(fd, mode);

    m_file = fdopen(fd, "w");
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

bool CSafeOutputFile::ReleaseHandle()
{
    if (!CloseHandle())
        m_failed = true;
    return !m_failed;
}

bool CSafeOutputFile::Commit()
{
    if (m_done || m_tempPath.empty())
        return false;
    const bool external = (m_file == nullptr);
    bool ok = CloseHandle() && !m_failed;
    if (ok && external)
    {
        // Written by someone else's stream: make sure its data is on disk before the
        // rename makes it the file.
        const int fd = open(m_tempPath.c_str(), O_RDONLY);
        ok = fd >= 0 && (fsync(fd) == 0 || errno == EINVAL);
        if (fd >= 0)
            close(fd);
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
