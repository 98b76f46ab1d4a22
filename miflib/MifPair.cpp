/*
 * Writes one MIF/MID pair. CreateMifPair takes a zero-filled handle, opens the .mid and then the
 * .mif, and writes a header whose bounds line is a run of blanks. MifLine, MifVertexLine and
 * MidRow append text while Widen grows the bounds. FinishMifPair seeks the .mif back to its start,
 * writes the header lines again with the real bounds over the blanks, closes both files and frees
 * the handle. Every write goes through Put, which marks a short write or failed close in the
 * handle's failed flag and carries on, so one check at the end covers the whole pair.
 */
#include "miflib/MifPair.h"

#include <cstdarg>
#include <memory>
#include <vector>

#include "miflib/BoundsText.h"
#include "miflib/FixedSix.h"
#include "miflib/GlobalMemory.h"
#include "miflib/ReportHook.h"
#include "miflib/SplitPath.h"

namespace mirolet {
namespace {

constexpr const char* kOpenCaption = "Creating Files";
// Both files keep the line ends of the text files this format has always had.
constexpr const char* kLineEnd = "\r\n";

// A null file is skipped silently. A short write only marks the pair failed, and later writes
// still run.
void Put(CMifHandle& pair, std::FILE* file, const char* text, size_t length) {
  if (!file) return;
  if (std::fwrite(text, 1, length, file) != length) pair.failed = true;
}

void Put(CMifHandle& pair, std::FILE* file, const std::string& text) {
  Put(pair, file, text.data(), text.size());
}

// The pointer is nulled so that a second call on the same file does nothing; FinishMifPair closes
// both files and then the HandlePtr deleter runs on them again.
void CloseIfOpen(CMifHandle& pair, std::FILE*& file) {
  if (!file) return;
  if (std::fclose(file) != 0) pair.failed = true;
  file = nullptr;
}

// Every early return in CreateMifPair frees the block and closes whichever file had opened;
// release() hands the handle to the caller only on success.
struct HandleDeleter {
  void operator()(CMifHandle* pair) const {
    CloseIfOpen(*pair, pair->mid);
    CloseIfOpen(*pair, pair->mif);
    GlobalFree(pair);
  }
};
using HandlePtr = std::unique_ptr<CMifHandle, HandleDeleter>;

// The lines before the bounds placeholder, which CloseMidMif writes again.
void WriteHeaderStart(CMifHandle& pair) {
  // These lines must be byte for byte the same at creation and at finish, because the finish
  // writes again from offset 0 and relies on the placeholder starting right after them.
  MifLine(pair, "Version 300");
  MifLine(pair, "Delimiter \",\"");
  if (pair.noCoordSys) return;
  MifLine(pair, "CoordSys NonEarth Units \"m\"");
  MifLine(pair, "  Bounds");
}

void WriteMifHeader(CMifHandle& pair) {
  bool height = pair.flags & kFlagHeight;
  WriteHeaderStart(pair);
  // With noCoordSys there is neither a Bounds line nor a placeholder, so the finish only writes
  // the first lines again unchanged.
  if (!pair.noCoordSys) MifLine(pair, std::string(kBoundsPlaceholder, ' '));
  MifLine(pair, height ? "Columns 3" : "Columns 2");
  MifLine(pair, "Number integer");
  MifLine(pair, "Color integer");
  if (height) MifLine(pair, "Height Decimal (17, 6)");
  MifLine(pair, "Data");
}

}  // namespace

// Formats into a stack buffer first: every text of these files but a number of hundreds of
// digits fits, and formatting each one only once halves the cost of a large drawing.
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The first vsnprintf consumes the copy, which leaves args intact for a second pass.
  va_list copy;
  va_copy(copy, args);
  char small[256];
  int len = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  std::string text;
  if (len > 0 && static_cast<size_t>(len) < sizeof small) {
    text.assign(small, static_cast<size_t>(len));
  } else if (len > 0) {
    std::vector<char> buffer(static_cast<size_t>(len) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    text.assign(buffer.data(), static_cast<size_t>(len));
  }
  va_end(args);
  return text;
}

CMifHandle* CreateMifPair(const char* path, int flags, bool noCoordSys) {
  // Zero-filled, so both FILE pointers start null and failed starts false; the deleter relies on
  // this to close only what was opened.
  void* block = GlobalAlloc(kGmemZeroInit, sizeof(CMifHandle));
  if (!block) {
    Report(kOpenCaption, "Memory Allocation ERROR!");
    return nullptr;
  }
  HandlePtr pair(static_cast<CMifHandle*>(block));
  SplitPathParts parts = _splitpath(path ? path : "");
  if (parts.fname.empty()) {
    Report(kOpenCaption, "Saving ERROR!");
    return nullptr;
  }
  std::string base = parts.drive + parts.dir + parts.fname;
  pair->mid = std::fopen((base + ".mid").c_str(), "wb");
  // The .mif is opened only when the .mid opened, so the single check on mif covers both; a .mid
  // that opened alone is closed by the deleter.
  if (pair->mid) pair->mif = std::fopen((base + ".mif").c_str(), "wb");
  if (!pair->mif) {
    Report(kOpenCaption, "Saving ERROR!");
    return nullptr;
  }
  // The bounds start inverted (min above max), so BoundsText gives its unit box when no coordinate
  // was ever widened.
  pair->minX = pair->minY = 1e100;
  pair->maxX = pair->maxY = -1e100;
  pair->flags = flags;
  pair->noCoordSys = noCoordSys;
  WriteMifHeader(*pair);
  return pair.release();
}

void MifLine(CMifHandle& pair, const std::string& text) { Put(pair, pair.mif, text + kLineEnd); }

void MifVertexLine(CMifHandle& pair, double x, double y) {
  char line[2 * kFixedSixRoom + 3];
  size_t len = FormatFixedSix(x, line);
  line[len++] = ' ';
  len += FormatFixedSix(y, line + len);
  // A fixed CR LF; the buffer holds two numbers of kFixedSixRoom characters plus the blank and
  // these two characters.
  line[len++] = '\r';
  line[len++] = '\n';
  Put(pair, pair.mif, line, len);
}

void MidRow(CMifHandle& pair, long id, int32_t colour, std::optional<double> height) {
  std::string row = Format("%ld,%d", id, colour);
  if (pair.flags & kFlagHeight) {
    row += ',';
    // Without a height the column stays empty after the comma, e.g. "7,255,".
    if (height) row += Format("%f", *height);
  }
  Put(pair, pair.mid, row + kLineEnd);
}

void Widen(CMifHandle& pair, double x, double y) {
  if (x < pair.minX) pair.minX = x;
  if (x > pair.maxX) pair.maxX = x;
  if (y < pair.minY) pair.minY = y;
  if (y > pair.maxY) pair.maxY = y;
}

bool FinishMifPair(CMifHandle* raw) {
  // Ownership is taken first, so the handle is freed on every path, even when a write throws.
  HandlePtr pair(raw);
  // A failed seek only marks the pair failed; the header is still written.
  if (std::fseek(pair->mif, 0, SEEK_SET) != 0) pair->failed = true;
  WriteHeaderStart(*pair);
  if (!pair->noCoordSys) {
    // No line end: the rest of the placeholder's blanks and its line end stay.
    Put(*pair, pair->mif,
        BoundsText(pair->minX, pair->minY, pair->maxX, pair->maxY, kBoundsPlaceholder));
  }
  // Both closes run before failed is read on the return, so a close error changes the result.
  CloseIfOpen(*pair, pair->mid);
  CloseIfOpen(*pair, pair->mif);
  return !pair->failed;
}

}  // namespace mirolet
