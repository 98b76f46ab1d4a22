// The stdio file class and the byte stream base class.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "imagecore/CxIOFile.h"

namespace {

// A stream over a temporary file that the test itself closes.
struct TempStream {
  FILE* f = std::tmpfile();
  ~TempStream() {
    if (f) std::fclose(f);
  }
};

std::string TempPath(const char* name) { return std::string(::testing::TempDir()) + name; }

// Trace: ten bytes are written and Seek goes to 3. Size must answer 10 without moving the
// position, so Tell stays 3 and GetC yields '3'. Seek(-2, SEEK_END) lands on 8, so a four-byte
// Read returns only "89" and sets the end-of-file state.
TEST(CxIOFile, SizeLeavesThePositionAlone) {
  TempStream t;
  ASSERT_NE(t.f, nullptr);
  CxIOFile file(t.f);
  const char text[] = "0123456789";
  EXPECT_EQ(file.Write(text, 1, 10), 10u);
  ASSERT_TRUE(file.Seek(3, SEEK_SET));
  EXPECT_EQ(file.Size(), 10);
  EXPECT_EQ(file.Tell(), 3);
  EXPECT_EQ(file.GetC(), '3');
  ASSERT_TRUE(file.Seek(-2, SEEK_END));
  // Zero-filled, so the two bytes read form a terminated string.
  char buf[4] = {};
  EXPECT_EQ(file.Read(buf, 1, 4), 2u);
  EXPECT_STREQ(buf, "89");
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(file.Error(), 0);
  EXPECT_TRUE(file.Flush());
}

// Sparse files: they take no room on the disk.
TEST(CxIOFile, PositionsAbove2GiBAreNotTakenForSmallOnes) {
  struct Case {
    long long bytes;
    long long position;
  };
  // Every size is above 0x7FFFFFFF. For example, (1LL << 32) + 10 cut to 32 bits would read as a
  // believable 10, so Size must answer -1 instead. The third case also puts the position,
  // 3000000000, beyond what Tell can report.
  const Case cases[] = {{(1LL << 31) + 9, 100}, {(1LL << 32) + 10, 100}, {(1LL << 32) + 10, 3000000000LL}};
  const std::string path = TempPath("cxiofile_big.bin");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    FILE* make = std::fopen(path.c_str(), "wb");
    ASSERT_NE(make, nullptr);
    std::fclose(make);
    // truncate grows the empty file to the full size without writing any data.
    ASSERT_EQ(truncate(path.c_str(), c.bytes), 0);
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    CxIOFile file(f);
    // The position is set on the raw stream with fseeko, which takes a 64-bit offset.
    ASSERT_EQ(fseeko(f, c.position, SEEK_SET), 0);
    EXPECT_EQ(file.Size(), -1);
    EXPECT_EQ(ftello(f), c.position);  // Size leaves the position alone
    // Tell reports positions up to 0x7FFFFFFF and -1 above, never a truncated value.
    EXPECT_EQ(file.Tell(), c.position > 0x7FFFFFFF ? -1 : c.position);
    // Seeking from the end succeeds even though the target, size minus 4, is beyond Tell's range.
    // Tell answers -1 while the read still gets the last four bytes.
    ASSERT_TRUE(file.Seek(-4, SEEK_END));
    EXPECT_EQ(file.Tell(), -1);
    char tail[8];
    EXPECT_EQ(file.Read(tail, 1, sizeof tail), 4u);
    std::fclose(f);
  }
  std::remove(path.c_str());
}

// /dev/full takes no byte: a write larger than the stream's buffer fails at once and leaves
// nothing buffered, so only the stream's error state still knows about it.
TEST(CxIOFile, FlushAndCloseAfterAFailedWriteReportFailure) {
  // Static, so the 128 KiB are zero-filled and kept off the stack.
  static char block[1 << 17];
  {
    FILE* f = std::fopen("/dev/full", "wb");
    if (!f) GTEST_SKIP() << "no /dev/full";
    CxIOFile file(f);
    EXPECT_LT(file.Write(block, 1, sizeof block), sizeof block);
    EXPECT_NE(file.Error(), 0);
    // Nothing is left buffered, so Flush must report the error state that the failed Write left.
    EXPECT_FALSE(file.Flush());
    std::fclose(f);
  }
  {
    CxIOFile file;
    ASSERT_TRUE(file.Open("/dev/full", "wb"));
    EXPECT_LT(file.Write(block, 1, sizeof block), sizeof block);
    EXPECT_FALSE(file.Close());
  }
  {  // a buffered byte fails at the flush itself
    CxIOFile file;
    ASSERT_TRUE(file.Open("/dev/full", "wb"));
    // One byte only lands in the stream's buffer, so PutC succeeds and the failure surfaces at
    // Flush and again at Close.
    EXPECT_TRUE(file.PutC('x'));
    EXPECT_FALSE(file.Flush());
    EXPECT_FALSE(file.Close());
  }
  {  // a stream opened for reading takes no write
    const std::string path = TempPath("cxiofile_readonly.bin");
    FILE* make = std::fopen(path.c_str(), "wb");
    ASSERT_NE(make, nullptr);
    std::fclose(make);
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    CxIOFile file(f);
    // The stream is read-only, so Write takes nothing and PutC fails. The error this sets makes
    // Flush fail too.
    EXPECT_EQ(file.Write("abc", 1, 3), 0u);
    EXPECT_FALSE(file.PutC('x'));
    EXPECT_FALSE(file.Flush());
    std::fclose(f);
    std::remove(path.c_str());
  }
}

TEST(CxIOFile, CallersStreamStaysOpen) {
  TempStream t;
  {
    // A stream passed in is borrowed: Close answers true but neither closes it nor drops the
    // pointer. TempStream closes it afterwards.
    CxIOFile file(t.f);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.GetStream(), t.f);
  }
  // Still usable: neither Close nor the destructor closed it.
  EXPECT_EQ(std::fputc('x', t.f), 'x');
  EXPECT_EQ(std::fflush(t.f), 0);
}

TEST(CxIOFile, OwnStreamOpenedAndClosed) {
  const std::string path = TempPath("cxiofile_own.bin");
  {
    CxIOFile file;
    ASSERT_TRUE(file.Open(path.c_str(), "wb"));
    EXPECT_FALSE(file.Open(path.c_str(), "wb"));  // already holds one
    EXPECT_TRUE(file.PutC(0xAB));
    EXPECT_TRUE(file.Close());
    // Close on an owned stream clears the pointer, so the repeated Close has nothing to do and
    // still answers true.
    EXPECT_EQ(file.GetStream(), nullptr);
    EXPECT_TRUE(file.Close());
  }
  {
    CxIOFile file;
    ASSERT_TRUE(file.Open(path.c_str(), "rb"));
    EXPECT_EQ(file.Size(), 1);
    // The byte comes back unsigned, 0xAB = 171, and -1 only at the end.
    EXPECT_EQ(file.GetC(), 0xAB);
    EXPECT_EQ(file.GetC(), -1);
  }  // closed by the destructor
  CxIOFile missing;
  EXPECT_FALSE(missing.Open((path + ".does-not-exist/x").c_str(), "rb"));
  std::remove(path.c_str());
}

// With no stream, note the answers chosen: Close is true, Tell is 0, Eof is true, and Error and
// Size are -1.
TEST(CxIOFile, WithoutStreamEveryCallFails) {
  CxIOFile file;
  char buf[8] = {};
  int value = 0;
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(file.Read(buf, 1, 8), 0u);
  EXPECT_EQ(file.Write(buf, 1, 8), 0u);
  EXPECT_FALSE(file.Seek(0, SEEK_SET));
  EXPECT_EQ(file.Tell(), 0);
  EXPECT_EQ(file.Size(), -1);
  EXPECT_FALSE(file.Flush());
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(file.Error(), -1);
  EXPECT_FALSE(file.PutC('a'));
  EXPECT_EQ(file.GetC(), -1);
  EXPECT_EQ(file.GetS(buf, 8), nullptr);
  EXPECT_EQ(file.Scanf("%d", &value), -1);
}

TEST(CxIOFile, GetSReadsOneLine) {
  TempStream t;
  std::fputs("first line\nsecond\n", t.f);
  std::rewind(t.f);
  CxIOFile file(t.f);
  char buf[32];
  ASSERT_EQ(file.GetS(buf, sizeof buf), buf);
  // The newline is kept, and a buffer size of 0 yields nullptr.
  EXPECT_STREQ(buf, "first line\n");
  EXPECT_EQ(file.GetS(buf, 0), nullptr);
}

// After the refused formats, " %lf" still reads 1.5, which shows none of them consumed input.
TEST(CxIOFile, ScanfTakesOnlyFixedFormats) {
  TempStream t;
  std::fputs("42 1.5 ff word", t.f);
  std::rewind(t.f);
  CxIOFile file(t.f);
  int i = 0;
  double d = 0;
  unsigned x = 0;
  char word[256] = {};
  EXPECT_EQ(file.Scanf("%d", &i), 1);
  EXPECT_EQ(i, 42);
  // Refused before anything is read: several fields, unbounded strings, caller text.
  const char* const refused[] = {"%d %d", "%s", "%n", "%99999s", "x%d", "", nullptr};
  for (const char* bad : refused)
    EXPECT_EQ(file.Scanf(bad, &i), -1) << (bad ? bad : "(null)");
  EXPECT_EQ(file.Scanf(" %lf", &d), 1);
  EXPECT_DOUBLE_EQ(d, 1.5);
  EXPECT_EQ(file.Scanf("%x", &x), 1);
  EXPECT_EQ(x, 0xFFu);
  // Width 255 leaves room for the terminator in the 256-byte array.
  EXPECT_EQ(file.Scanf("%255s", word), 1);
  EXPECT_STREQ(word, "word");
  EXPECT_EQ(file.Scanf("%d", nullptr), -1);
}

TEST(CxIOFile, ScanfReadsNumbersInTheCLocale) {
  const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  if (!german) GTEST_SKIP() << "no German locale installed";
  TempStream t;
  // The German locale uses a decimal comma, so a locale-following read would stop at the point and
  // give 2. Scanf must give 2.25.
  std::fputs("2.25", t.f);
  std::rewind(t.f);
  CxIOFile file(t.f);
  double d = 0;
  EXPECT_EQ(file.Scanf("%lf", &d), 1);
  // The locale is restored before the check, so a failure cannot leave it set for later tests.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_DOUBLE_EQ(d, 2.25);
}

// A stream that records what the base class's PutC asks of Write.
class RecordingFile : public CxFile {
 public:
  std::string written;
  int writeCalls = 0;
  bool Close() override { return true; }
  size_t Read(void*, size_t, size_t) override { return 0; }
  // Counts each call and keeps size * count bytes, reporting every item as written.
  size_t Write(const void* buffer, size_t size, size_t count) override {
    ++writeCalls;
    written.append(static_cast<const char*>(buffer), size * count);
    return count;
  }
  bool Seek(LONG, int) override { return false; }
  LONG Tell() override { return 0; }
  LONG Size() override { return 0; }
  bool Flush() override { return true; }
  bool Eof() override { return true; }
  LONG Error() override { return 0; }
  LONG GetC() override { return -1; }
  char* GetS(char*, int) override { return nullptr; }
  LONG Scanf(const char*, void*) override { return -1; }
};

TEST(CxFile, BasePutCWritesOneByteThroughWrite) {
  RecordingFile file;
  EXPECT_TRUE(file.PutC('Q'));
  EXPECT_EQ(file.writeCalls, 1);
  EXPECT_EQ(file.written, "Q");
}

}  // namespace
