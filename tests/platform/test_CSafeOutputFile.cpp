// The output file that replaces its target only once complete: what a save leaves behind
// when it succeeds, fails or is abandoned, and the targets that are no plain file in a
// folder (a link, a device).
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/CSafeOutputFile.h"

namespace
{
// A fresh folder removed with everything in it at the end of the test.
class ScratchDir
{
public:
    ScratchDir()
    {
        char tmpl[] = "/tmp/qf-safe-output-XXXXXX";
        if (const char* made = mkdtemp(tmpl))
            m_path = made;
    }
    ~ScratchDir()
    {
        if (!m_path.empty())
            std::system(("rm -rf '" + m_path + "'").c_str());
    }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    // Names of the entries in the folder, sorted.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        if (DIR* dir = opendir(m_path.c_str()))
        {
            while (const dirent* e = readdir(dir))
            {
                const std::string name = e->d_name;
                if (name != "." && name != "..")
                    names.push_back(name);
            }
            closedir(dir);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string m_path;
};

bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}
} // namespace

TEST(CSafeOutputFile, AppearsOnlyOnCommit)
{
    ScratchDir dir;
    const std::string target = dir.File("out.txt");
    {
        CSafeOutputFile out(target);
        ASSERT_TRUE(out.Open());
        fputs("complete", out.File());
        EXPECT_FALSE(FileExists(target));
        EXPECT_TRUE(out.Commit());
    }
    EXPECT_EQ(ReadFile(target), "complete");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.txt"});
}

TEST(CSafeOutputFile, AbandonedOrFailedWriteKeepsTheOldFile)
{
    ScratchDir dir;
    const std::string target = dir.File("out.txt");
    WriteFile(target, "old");
    {
        CSafeOutputFile out(target);
        ASSERT_TRUE(out.Open());
        fputs("half", out.File());
        // Destroyed without Commit: as if the writer had returned early.
    }
    {
        CSafeOutputFile out(target);
        ASSERT_TRUE(out.Open());
        fputs("bad", out.File());
        out.MarkFailed();
        EXPECT_FALSE(out.Commit());
    }
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.txt"});
}

TEST(CSafeOutputFile, KeepsThePermissionsOfTheFileItReplaces)
{
    ScratchDir dir;
    const std::string target = dir.File("out.txt");
    WriteFile(target, "old");
    chmod(target.c_str(), 0640);
    CSafeOutputFile out(target);
    ASSERT_TRUE(out.Open());
    ASSERT_TRUE(out.Commit());
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(CSafeOutputFile, CannotOpenInAFolderThatIsMissingOrAFile)
{
    ScratchDir dir;
    WriteFile(dir.File("plain"), "x");
    for (const std::string& target : {dir.File("missing/out.txt"), dir.File("plain/out.txt"), std::string()})
    {
        CSafeOutputFile out(target);
        EXPECT_FALSE(out.Open()) << target;
        EXPECT_FALSE(out.Commit()) << target;
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"plain"});
}

TEST(CSafeOutputFile, HandlesANameAtTheFileSystemLimit)
{
    ScratchDir dir;
    const std::string target = dir.File(std::string(250, 'n') + ".svg");
    CSafeOutputFile out(target);
    ASSERT_TRUE(out.Open());
    fputs("x", out.File());
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(ReadFile(target), "x");
}

// A link names the file to replace: the link stays a link and its file takes the text.
TEST(CSafeOutputFile, FollowsALinkToTheFileItReplaces)
{
    ScratchDir dir;
    const std::string real = dir.File("real.txt");
    const std::string link = dir.File("link.txt");
    WriteFile(real, "old");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    CSafeOutputFile out(link);
    ASSERT_TRUE(out.Open());
    fputs("new", out.File());
    ASSERT_TRUE(out.Commit());
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(real), "new");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"link.txt", "real.txt"}));
}

// A device cannot be replaced by a rename, which would put a file in its place: it is
// written in place, and a write it refuses fails the commit.
TEST(CSafeOutputFile, WritesADeviceInPlace)
{
    {
        CSafeOutputFile out("/dev/null");
        ASSERT_TRUE(out.Open());
        fputs("gone", out.File());
        EXPECT_TRUE(out.Commit());
    }
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    if (stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode))
    {
        CSafeOutputFile out("/dev/full");
        ASSERT_TRUE(out.Open());
        fputs("no room", out.File());
        EXPECT_FALSE(out.Commit());
        ASSERT_EQ(stat("/dev/full", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
}
