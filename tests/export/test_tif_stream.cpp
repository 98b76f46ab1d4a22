// The TIFF stream adapter: libtiff over CxFile.
#include <gtest/gtest.h>

#include <limits>
#include <cstdio>
#include <string>
#include <vector>

#include "GeorefTestSupport.h"
#include "imagecodecs/tif_stream.h"
#include "imagecore/CxIOFile.h"

using namespace georeftest;

namespace {

// A toff_t with every bit set: the value TiffStreamSeek is expected to return when it refuses a
// seek, and also what a 64-bit -1 offset looks like.
constexpr toff_t kMinusOne = ~static_cast<toff_t>(0);

// Trace lines that SetTiffStreamDebugHook delivers to CollectTrace; the last test clears this
// before installing the hook and compares it afterwards.
std::vector<std::string> g_traces;
void CollectTrace(const char* text) { g_traces.push_back(text); }

// A CxIOFile over a file of the given bytes, opened by the test (the caller's stream).
struct OpenFile
{
    // The stream is declared before the file, so it is already open when the CxIOFile is built
    // over it; a failed fopen leaves stream null, which each test asserts against.
    explicit OpenFile(const std::string& path, const char* mode = "rb")
        : stream(std::fopen(path.c_str(), mode)), file(stream)
    {
    }
    // Closes only a stream that fopen actually opened. The test owns the stream, so closing a TIFF
    // must not close it.
    ~OpenFile()
    {
        if (stream)
            std::fclose(stream);
    }
    FILE* stream;
    CxIOFile file;
};

// One hundred bytes, each equal to its own offset, so a byte read back shows the position it came
// from: after a seek to 40, the byte read is 40.
std::string Bytes0To99()
{
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// A little-endian grey TIFF built byte by byte: header, directory at offset 8, then one
// strip with every row, so that cutting the file's end cuts only pixel data.
std::string TinyTiff(int width, int height)
{
    // Little-endian byte order mark followed by the TIFF magic number 42, which is '*'.
    std::string out("II*\0", 4);
    // Writes the low byte first, as the "II" order requires.
    const auto put16 = [&out](unsigned v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    // Writes a 32-bit value as two 16-bit halves, low half first.
    const auto put32 = [&](unsigned v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    // Offset of the first directory: 8, directly after the header.
    put32(8);
    const unsigned entries = 9;
    // The strip starts right after the directory: 8 header bytes + 2 count bytes + 9 × 12 entry
    // bytes + 4 next-offset bytes = 122.
    const unsigned dataOffset = 8 + 2 + entries * 12 + 4;
    // One byte per pixel, so a 16 × 8 image has 128 bytes of strip data.
    const unsigned dataSize = static_cast<unsigned>(width * height);
    put16(entries);
    // Each entry is 12 bytes: tag, type, a count of 1, then a 4-byte value field. A type 3 value
    // fills the first two bytes and is padded with zeros; other types fill all four.
    const auto entry = [&](unsigned tag, unsigned type, unsigned value) {
        put16(tag);
        put16(type);
        put32(1);
        if (type == 3) {
            put16(value);
            put16(0);
        } else {
            put32(value);
        }
    };
    // Entries are written in ascending tag order. The rows-per-strip entry equals the height and
    // the strip length is dataSize, so a single strip at dataOffset holds every row.
    entry(256, 3, static_cast<unsigned>(width));
    entry(257, 3, static_cast<unsigned>(height));
    entry(258, 3, 8);
    entry(259, 3, 1);
    entry(262, 3, 1);
    entry(273, 4, dataOffset);
    entry(277, 3, 1);
    entry(278, 3, static_cast<unsigned>(height));
    entry(279, 4, dataSize);
    // A zero next-directory offset ends the chain, so the file has exactly one image.
    put32(0);
    // Pixels run row by row from the top row, taken from PixelValue so that readers can compare
    // each value.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out += static_cast<char>(PixelValue(x, y));
    return out;
}

}  // namespace

TEST(TifStream, ReadSeekAndSizeOverCxIOFile)
{
    ScratchDir dir;
    const std::string path = dir.File("bytes.bin");
    WriteBytes(path, Bytes0To99());
    OpenFile f(path);
    ASSERT_NE(f.stream, nullptr);
    // The adapter treats its handle as a CxFile*, so the pointer is cast through CxFile* before it
    // becomes a thandle_t.
    thandle_t h = static_cast<thandle_t>(static_cast<CxFile*>(&f.file));

    EXPECT_EQ(TiffStreamSize(h), 100u);
    unsigned char buf[16] = {0};
    EXPECT_EQ(TiffStreamRead(h, buf, 10), 10);
    EXPECT_EQ(buf[9], 9);
    // Size leaves the position alone.
    EXPECT_EQ(TiffStreamSize(h), 100u);
    EXPECT_EQ(f.file.Tell(), 10);

    EXPECT_EQ(TiffStreamSeek(h, 40, SEEK_SET), 40u);
    EXPECT_EQ(TiffStreamRead(h, buf, 1), 1);
    EXPECT_EQ(buf[0], 40);
    EXPECT_EQ(TiffStreamSeek(h, 5, SEEK_CUR), 46u);
    // -6 stored in the unsigned toff_t is read as a step back: 46 - 6 = 40.
    EXPECT_EQ(TiffStreamSeek(h, static_cast<toff_t>(-6), SEEK_CUR), 40u);
    EXPECT_EQ(TiffStreamSeek(h, 0, SEEK_END), 100u);
    // Measured from the end: 100 - 4 = 96. Only the bytes at 96..99 remain for the next read.
    EXPECT_EQ(TiffStreamSeek(h, static_cast<toff_t>(-4), SEEK_END), 96u);
    // A read past the end gives what is there.
    EXPECT_EQ(TiffStreamRead(h, buf, 16), 4);
    EXPECT_EQ(buf[3], 99);
    // A zero or negative size reads nothing and returns 0.
    EXPECT_EQ(TiffStreamRead(h, buf, 0), 0);
    EXPECT_EQ(TiffStreamRead(h, buf, -5), 0);
}

TEST(TifStream, SeekEdgeCases)
{
    ScratchDir dir;
    const std::string path = dir.File("bytes.bin");
    WriteBytes(path, Bytes0To99());
    OpenFile f(path);
    ASSERT_NE(f.stream, nullptr);
    thandle_t h = static_cast<thandle_t>(static_cast<CxFile*>(&f.file));
    // The position is set to 30 first, so every refused seek below can be shown to leave the file
    // where it was.
    ASSERT_EQ(TiffStreamSeek(h, 30, SEEK_SET), 30u);

    struct Case
    {
        toff_t offset;
        int whence;
        toff_t expected;
        const char* what;
    };
    // Offsets outside the LONG range, negative absolute positions, positions before the start and
    // an unknown whence are all refused with kMinusOne. The two all-ones values are passed back
    // unchanged instead.
    const Case cases[] = {
        {0xFFFFFFFFu, SEEK_SET, 0xFFFFFFFFu, "32-bit -1 comes back unchanged"},
        {kMinusOne, SEEK_CUR, kMinusOne, "64-bit -1 comes back unchanged"},
        {static_cast<toff_t>(std::numeric_limits<LONG>::max()) + 1, SEEK_SET, kMinusOne,
         "beyond 32-bit offsets"},
        {static_cast<toff_t>(std::numeric_limits<LONG>::min()) - 1, SEEK_CUR, kMinusOne,
         "below 32-bit offsets"},
        {static_cast<toff_t>(1) << 40, SEEK_SET, kMinusOne, "far beyond 32-bit offsets"},
        {static_cast<toff_t>(-10), SEEK_SET, kMinusOne, "negative absolute offset"},
        {static_cast<toff_t>(-1000), SEEK_CUR, kMinusOne, "before the start"},
        {5, 7, kMinusOne, "unknown whence"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TiffStreamSeek(h, c.offset, c.whence), c.expected) << c.what;
        // None of them moved the file.
        EXPECT_EQ(f.file.Tell(), 30) << c.what;
    }
}

TEST(TifStream, FileWithoutStream)
{
    // A default CxIOFile has no stream. Every callback then reports zero or failure, and neither
    // this file nor a null pointer yields a TIFF.
    CxIOFile empty;
    thandle_t h = static_cast<thandle_t>(static_cast<CxFile*>(&empty));
    unsigned char buf[4];
    EXPECT_EQ(TiffStreamSize(h), 0u);
    EXPECT_EQ(TiffStreamRead(h, buf, 4), 0);
    EXPECT_EQ(TiffStreamWrite(h, buf, 4), 0);
    EXPECT_EQ(TiffStreamSeek(h, 0, SEEK_SET), kMinusOne);
    EXPECT_EQ(TiffStreamClose(h), 0);
    void* base = nullptr;
    toff_t size = 0;
    // A return of 0 means no mapping; unmapping the null base that results must still be harmless.
    EXPECT_EQ(TiffStreamMap(h, &base, &size), 0);
    TiffStreamUnmap(h, base, size);
    EXPECT_EQ(TIFFOpenCxFile(&empty, "r"), nullptr);
    EXPECT_EQ(TIFFOpenCxFile(nullptr, "r"), nullptr);
}

TEST(TifStream, ReadsATiffAndLeavesTheFileOpen)
{
    ScratchDir dir;
    const std::string path = dir.File("grey.tif");
    ASSERT_TRUE(WritePlainTiff(path, 9, 4));
    OpenFile f(path);
    ASSERT_NE(f.stream, nullptr);
    TIFF* tif = TIFFOpenCxFile(&f.file, "r");
    ASSERT_NE(tif, nullptr);
    // When no name is given, the TIFF is named "TIFF IMAGE", and its client data is the CxFile
    // pointer itself.
    EXPECT_STREQ(TIFFFileName(tif), "TIFF IMAGE");
    EXPECT_EQ(TIFFClientdata(tif), static_cast<thandle_t>(static_cast<CxFile*>(&f.file)));
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    EXPECT_EQ(w, 9u);
    EXPECT_EQ(h, 4u);
    // libtiff sizes the scanline buffer; at 8 bits per pixel, row[x] is pixel x.
    std::vector<unsigned char> row(TIFFScanlineSize(tif));
    for (uint32_t y = 0; y < h; ++y) {
        ASSERT_EQ(TIFFReadScanline(tif, row.data(), y, 0), 1);
        for (uint32_t x = 0; x < w; ++x)
            EXPECT_EQ(row[x], PixelValue(static_cast<int>(x), static_cast<int>(y)));
    }
    TIFFClose(tif);
    // The file is still the caller's and still usable.
    EXPECT_TRUE(f.file.Seek(0, SEEK_SET));
    unsigned char magic[2] = {0, 0};
    EXPECT_EQ(f.file.Read(magic, 1, 2), 2u);
    // After TIFFClose the stream still seeks and reads: the first two bytes are a byte order mark,
    // either "II" or "MM".
    EXPECT_TRUE((magic[0] == 'I' && magic[1] == 'I') || (magic[0] == 'M' && magic[1] == 'M'));
}

TEST(TifStream, NamedFormAndWriting)
{
    ScratchDir dir;
    const std::string path = dir.File("written.tif");
    {
        OpenFile f(path, "w+b");
        ASSERT_NE(f.stream, nullptr);
        // The named form sets the name that TIFFFileName reports.
        TIFF* tif = TIFFOpenCxFile(&f.file, "page one", "w");
        ASSERT_NE(tif, nullptr);
        EXPECT_STREQ(TIFFFileName(tif), "page one");
        WritePixels(tif, 6, 3);
        WriteRows(tif, 6, 3);
        TIFFClose(tif);
    }
    // An independent reader (libtiff on the path) sees the image written through the adapter.
    TIFF* check = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(check, nullptr);
    uint32_t w = 0;
    TIFFGetField(check, TIFFTAG_IMAGEWIDTH, &w);
    EXPECT_EQ(w, 6u);
    std::vector<unsigned char> row(TIFFScanlineSize(check));
    ASSERT_EQ(TIFFReadScanline(check, row.data(), 2, 0), 1);
    EXPECT_EQ(row[5], PixelValue(5, 2));
    TIFFClose(check);
}

TEST(TifStream, TruncatedAndBrokenFilesFailQuietly)
{
    ScratchDir dir;
    const std::string good = dir.File("good.tif");
    // A 64 × 64 image is over 4096 bytes, so cutting it at 200 bytes stays well short of the full
    // file.
    ASSERT_TRUE(WritePlainTiff(good, 64, 64));
    const std::string bytes = ReadBytes(good);
    ASSERT_GT(bytes.size(), 4096u);

    struct Case
    {
        std::string name;
        std::string bytes;
        bool opens;  // whether the header and first directory can still be read
    };
    // Bytes 4..7 of a header hold the first directory offset. Setting three of them to 0x7F points
    // far past an 8-byte file.
    std::string badOffset = bytes.substr(0, 8);
    badOffset[4] = badOffset[5] = badOffset[6] = static_cast<char>(0x7F);  // IFD far beyond the end
    std::string badCount = TinyTiff(4, 4);
    // Bytes 8..9 of TinyTiff are the directory's entry count.
    badCount[8] = badCount[9] = static_cast<char>(0xFF);  // 65535 entries announced
    // libtiff writes the directory after the strips, so a cut at 200 bytes loses it.
    const std::vector<Case> cases = {
        {"empty", std::string(), false},
        {"five bytes", bytes.substr(0, 5), false},
        {"header only", bytes.substr(0, 8), false},
        {"directory offset beyond the end", badOffset, false},
        {"text", std::string("this is not a tiff file at all\n"), false},
        {"cut at 200 bytes", bytes.substr(0, 200), false},
        {"absurd entry count", badCount, false},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File("case.tif");
        WriteBytes(path, c.bytes);
        OpenFile f(path);
        ASSERT_NE(f.stream, nullptr);
        // The message is cleared before each open, so a non-empty message afterwards comes from
        // this open. Stderr stays empty because errors go to that message instead of being
        // printed.
        ClearTiffStreamMessage();
        TIFF* tif = nullptr;
        const std::string printed = CaptureStderr([&] { tif = TIFFOpenCxFile(&f.file, "r"); });
        EXPECT_EQ(tif != nullptr, c.opens) << c.name;
        if (tif)
            TIFFClose(tif);
        EXPECT_EQ(printed, "") << c.name;
        EXPECT_STRNE(TiffStreamLastMessage(), "") << c.name;
    }
}

TEST(TifStream, CutStripFailsQuietly)
{
    ScratchDir dir;
    const int w = 16, h = 8;
    const std::string bytes = TinyTiff(w, h);
    const std::string path = dir.File("cut.tif");
    // The directory stays whole; the single strip loses its second half.
    WriteBytes(path, bytes.substr(0, bytes.size() - static_cast<size_t>(w * h / 2)));
    OpenFile f(path);
    ASSERT_NE(f.stream, nullptr);
    // The adapter sees the file as it is: its size and a short read at its end.
    thandle_t handle = static_cast<thandle_t>(static_cast<CxFile*>(&f.file));
    // 122 + 128 - 64 = 186 bytes remain.
    const toff_t cutSize = bytes.size() - static_cast<size_t>(w * h / 2);
    EXPECT_EQ(TiffStreamSize(handle), cutSize);
    unsigned char tail[64];
    // The seek lands at 186 - 10 = 176, so a 64-byte read there returns only 10.
    EXPECT_EQ(TiffStreamSeek(handle, static_cast<toff_t>(-10), SEEK_END), cutSize - 10);
    EXPECT_EQ(TiffStreamRead(handle, tail, 64), 10);
    EXPECT_EQ(TiffStreamSeek(handle, 0, SEEK_SET), 0u);
    TIFF* tif = TIFFOpenCxFile(&f.file, "r");
    ASSERT_NE(tif, nullptr);
    std::vector<unsigned char> row(static_cast<size_t>(TIFFScanlineSize(tif)));
    ClearTiffStreamMessage();
    int lastRow = 0, outside = 0;
    const std::string printed = CaptureStderr([&] {
        // The last row lies in the lost half of the strip, and row 1000 lies past the height; both
        // reads return -1.
        lastRow = TIFFReadScanline(tif, row.data(), h - 1, 0);
        outside = TIFFReadScanline(tif, row.data(), 1000, 0);
    });
    EXPECT_EQ(lastRow, -1);
    EXPECT_EQ(outside, -1);
    EXPECT_EQ(printed, "");
    EXPECT_STRNE(TiffStreamLastMessage(), "");
    TIFFClose(tif);

    // The whole file reads back as built.
    WriteBytes(path, bytes);
    OpenFile whole(path);
    TIFF* ok = TIFFOpenCxFile(&whole.file, "r");
    ASSERT_NE(ok, nullptr);
    ASSERT_EQ(TIFFReadScanline(ok, row.data(), h - 1, 0), 1);
    EXPECT_EQ(row[3], PixelValue(3, h - 1));
    TIFFClose(ok);
}

TEST(TifStream, OpenByPathOrDescriptorGivesNoHandle)
{
    ScratchDir dir;
    const std::string existing = dir.File("keep.tif");
    ASSERT_TRUE(WritePlainTiff(existing, 4, 4));
    // The file's bytes are kept so the check below can show that the "w" open left them untouched.
    const std::string before = ReadBytes(existing);

    g_traces.clear();
    // The hook collects each trace line that the three calls below produce, in order.
    SetTiffStreamDebugHook(CollectTrace);
    EXPECT_EQ(TiffStreamFdOpen(3, "x", "r"), nullptr);
    EXPECT_EQ(TiffStreamOpen(existing.c_str(), "w"), nullptr);
    ClearTiffStreamMessage();
    const std::string missing = dir.File("missing.tif");
    std::string printed =
        CaptureStderr([&] { EXPECT_EQ(TiffStreamOpen(missing.c_str(), "r"), nullptr); });
    // The hook is removed before checking, so later calls add nothing to g_traces.
    SetTiffStreamDebugHook(nullptr);

    const std::vector<std::string> expected = {
        "======tif_stream: TIFFFdOpen FAKE function return NULL.======\n",
        "======tif_stream: In TIFFOpen function.======\n",
        "======tif_stream: TIFFFdOpen FAKE function return NULL.======\n",
        "======tif_stream: In TIFFOpen function.======\n",
    };
    EXPECT_EQ(g_traces, expected);
    // The failed open of the missing file leaves a message that names its path.
    EXPECT_EQ(std::string(TiffStreamLastMessage()), "TIFFOpen: " + missing + ": Cannot open");
    EXPECT_EQ(printed, "");
    // A write mode never truncated the file it looked at.
    EXPECT_EQ(ReadBytes(existing), before);
    // Without a hook the trace lines go nowhere.
    printed = CaptureStderr([] { EXPECT_EQ(TiffStreamFdOpen(3, "x", "r"), nullptr); });
    EXPECT_EQ(printed, "");
}
