#include "imagecodecs/CxRasterGIF.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "imagecodecs/CodecGuards.h"
#include "imagecodecs/GifCodeStream.h"

namespace {

constexpr long long kMaxGifFile = 1LL << 28;
// An LZW code stream of 12-bit codes yields at most about 1,400 pixels a byte.
constexpr unsigned long long kLzwPixelsPerByte = 1400;
// Composing costs screen pixels for every frame up to the one asked for; a small file must
// not be able to ask for more than this.
constexpr unsigned long long kComposeBudget = 1ULL << 30;
// Pixels of all kept frames together when every frame is asked for.
constexpr unsigned long long kKeepBudget = 1ULL << 28;
constexpr int kCellWidth = 17;
constexpr int kCellHeight = 15;

}  // namespace

struct CxRasterGIF::Frame {
  LONG left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  std::vector<BYTE> table;  // red, green, blue triples of the frame's colour table
  bool localTable = false;
  size_t codePosition = 0;  // the minimum-code-size byte
  int transparent = -1;
  LONG delay = 0;
  BYTE disposal = 0;
};

// Bounds-checked reads over the file's bytes.
struct CxRasterGIF::Stream {
  const std::vector<BYTE>& data;
  size_t pos;
  bool Has(size_t n) const { return pos <= data.size() && data.size() - pos >= n; }
  int Byte() { return pos < data.size() ? data[pos++] : -1; }
  // Skips data sub-blocks up to and including the terminator; false at the end of the data.
  bool SkipBlocks() {
    for (;;) {
      const int n = Byte();
      if (n < 0) return false;
      if (n == 0) return true;
      if (!Has(static_cast<size_t>(n))) {
        pos = data.size();
        return false;
      }
      pos += static_cast<size_t>(n);
    }
  }
};

namespace {

// Decodes one frame's code stream into width x height indices in file order; answers the
// number of pixels produced. Bad codes and a short stream end the frame early.
size_t DecodeLzw(const std::vector<BYTE>& data, size_t pos, std::vector<BYTE>& out) {
  if (pos >= data.size()) return 0;
  const int minSize = data[pos++];
  if (minSize < 2 || minSize > 9) return 0;
  const int clear = 1 << minSize, end = clear + 1;
  std::vector<unsigned short> prefix(4096, 0);
  std::vector<BYTE> suffix(4096, 0);
  std::vector<BYTE> stack(4097);
  for (int i = 0; i < clear; ++i) suffix[static_cast<size_t>(i)] = static_cast<BYTE>(i);
  int size = minSize + 1, next = clear + 2, prev = -1;
  BYTE first = 0;
  unsigned long bits = 0;
  int bitCount = 0;
  size_t blockLeft = 0, produced = 0;
  const size_t total = out.size();
  for (;;) {
    while (bitCount < size) {
      if (blockLeft == 0) {
        if (pos >= data.size()) return produced;
        blockLeft = data[pos++];
        if (blockLeft == 0) return produced;
      }
      if (pos >= data.size()) return produced;
      bits |= static_cast<unsigned long>(data[pos++]) << bitCount;
      bitCount += 8;
      --blockLeft;
    }
    const int code = static_cast<int>(bits & ((1UL << size) - 1));
    bits >>= size;
    bitCount -= size;
    if (code == clear) {
      size = minSize + 1;
      next = clear + 2;
      prev = -1;
      continue;
    }
    if (code == end) return produced;
    size_t depth = 0;
    int walk = code;
    if (prev < 0) {
      if (code >= clear) return produced;
      stack[depth++] = static_cast<BYTE>(code);
    } else {
      if (code > next || (code == next && next >= 4096)) return produced;
      if (code == next) {
        stack[depth++] = first;
        walk = prev;
      }
      while (walk >= clear) {
        if (depth >= 4096) return produced;
        stack[depth++] = suffix[static_cast<size_t>(walk)];
        walk = prefix[static_cast<size_t>(walk)];
      }
      stack[depth++] = static_cast<BYTE>(walk);
    }
    first = stack[depth - 1];
    while (depth > 0 && produced < total) out[produced++] = stack[--depth];
    if (prev >= 0 && next < 4096) {
      prefix[static_cast<size_t>(next)] = static_cast<unsigned short>(prev);
      suffix[static_cast<size_t>(next)] = first;
      ++next;
      if (next == (1 << size) && size < 12) ++size;
    }
    prev = code;
    if (produced >= total) return produced;
  }
}

// Stored row order of an interlaced frame: passes start at 0, 4, 2, 1 with steps 8, 8, 4, 2.
std::vector<LONG> RowOrder(LONG height, bool interlaced) {
  std::vector<LONG> order;
  order.reserve(static_cast<size_t>(height));
  if (!interlaced) {
    for (LONG y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  const LONG starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
  for (int p = 0; p < 4; ++p)
    for (LONG y = starts[p]; y < height; y += steps[p]) order.push_back(y);
  return order;
}

int BppOfColors(size_t colors) { return colors <= 2 ? 1 : colors <= 16 ? 4 : 8; }

// A row of `width` indices, one a byte, into a stored row of 1, 4 or 8 bits a pixel, the
// first pixel in the high bits; each index is cut to the depth. The bits after the last
// pixel are left clear.
void PackIndices(const BYTE* in, LONG width, int bpp, BYTE* out) {
  const size_t n = static_cast<size_t>(width);
  if (bpp == 8) {
    std::memcpy(out, in, n);
    return;
  }
  const unsigned mask = (1u << bpp) - 1;
  const int perByte = 8 / bpp;
  for (size_t x = 0; x < n; x += static_cast<size_t>(perByte)) {
    unsigned packed = 0;
    for (int k = 0; k < perByte; ++k) {
      const unsigned v = x + static_cast<size_t>(k) < n ? (in[x + static_cast<size_t>(k)] & mask) : 0;
      packed |= v << (8 - bpp * (k + 1));
    }
    out[x / static_cast<size_t>(perByte)] = static_cast<BYTE>(packed);
  }
}

// A 24-bit picture of the colour canvas (rows from the top); with transparency, pixels no
// frame has drawn are see-through in an alpha plane.
std::unique_ptr<CxRaster> ComposedInColour(const CxRaster& settings, const std::vector<BYTE>& rgb,
                                           const std::vector<BYTE>& painted, LONG width, LONG height,
                                           bool transparent) {
  auto image = std::make_unique<CxRaster>(FormatGif);
  image->CopyInfoBlock(settings);
  if (!image->Create(static_cast<DWORD>(width), static_cast<DWORD>(height), 24, FormatGif)) throw "GIF: out of memory";
  if (transparent && !image->CreateAlphaPlane()) throw "GIF: out of memory";
  for (LONG y = 0; y < height; ++y) {
    BYTE* row = image->GetRowUnchecked(height - 1 - y);
    for (LONG x = 0; x < width; ++x) {
      const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
      row[3 * x] = rgb[3 * at + 2];
      row[3 * x + 1] = rgb[3 * at + 1];
      row[3 * x + 2] = rgb[3 * at];
      if (transparent) image->SetAlphaAt(x, height - 1 - y, painted[at]);
    }
  }
  image->SetBackgroundIndex(-1);
  return image;
}

}  // namespace

void CxRasterGIF::SetComment(const char* text) {
  if (!text) return;
  comment.assign(text, strnlen(text, 255));
}

void CxRasterGIF::GetComment(char* buffer) const {
  if (!buffer) return;
  std::memcpy(buffer, comment.c_str(), comment.size() + 1);
}

bool CxRasterGIF::ScanFrames(const std::vector<BYTE>& data, std::vector<Frame>& frames, LONG& screenW,
                             LONG& screenH, bool& cut) {
  Stream s{data, 13};
  const BYTE flags = data[10];
  std::vector<BYTE> global;
  if (flags & 0x80) {
    const size_t n = 3u << ((flags & 7) + 1);
    if (!s.Has(n)) return false;
    global.assign(data.begin() + static_cast<long>(s.pos), data.begin() + static_cast<long>(s.pos + n));
    s.pos += n;
  }
  int transparent = -1;
  LONG delay = 0;
  BYTE disposal = 0;
  // Between blocks only a byte that follows a 0 (or a 0 itself) is taken as a block start:
  // stray bytes after a block's terminator are passed over until a 0 comes.
  bool afterNull = true;
  // Only the trailer ends a whole file; running out of data anywhere before it means the
  // file was cut, whatever block it was in.
  cut = true;
  for (;;) {
    const int b = s.Byte();
    if (b < 0) break;
    if (!afterNull && b != 0) continue;
    afterNull = b == 0;
    if (b == ';') {
      cut = false;
      break;
    }
    if (b == '!') {
      afterNull = true;
      const int label = s.Byte();
      if (label < 0) break;
      if (label == 0xF9 && s.Has(6) && data[s.pos] == 4) {
        const BYTE f = data[s.pos + 1];
        delay = codecguard::Le16(&data[s.pos + 2]);
        transparent = (f & 1) ? data[s.pos + 4] : -1;
        disposal = static_cast<BYTE>((f >> 2) & 7);
      } else if (label == 0xFE && s.Has(1)) {
        const size_t n = data[s.pos];
        if (s.Has(n + 1)) comment.assign(reinterpret_cast<const char*>(&data[s.pos + 1]), n);
      } else if (label == 0xFF && s.Has(12) && data[s.pos] == 11) {
        const size_t sub = s.pos + 12;
        if (sub < data.size() && data[sub] >= 3 && sub + 3 < data.size()) loopCount = codecguard::Le16(&data[sub + 2]);
      }
      if (!s.SkipBlocks()) break;
      continue;
    }
    if (b != ',') continue;
    afterNull = true;
    if (!s.Has(9)) break;
    Frame f;
    f.left = codecguard::Le16(&data[s.pos]);
    f.top = codecguard::Le16(&data[s.pos + 2]);
    f.width = codecguard::Le16(&data[s.pos + 4]);
    f.height = codecguard::Le16(&data[s.pos + 6]);
    const BYTE fl = data[s.pos + 8];
    s.pos += 9;
    f.interlaced = (fl & 0x40) != 0;
    if (fl & 0x80) {
      const size_t n = 3u << ((fl & 7) + 1);
      if (!s.Has(n)) break;
      f.table.assign(data.begin() + static_cast<long>(s.pos), data.begin() + static_cast<long>(s.pos + n));
      f.localTable = true;
      s.pos += n;
    } else {
      f.table = global;
    }
    f.codePosition = s.pos;
    f.transparent = transparent;
    f.delay = delay;
    f.disposal = disposal;
    transparent = -1;
    delay = 0;
    disposal = 0;
    if (screenW == 0 && screenH == 0) {
      screenW = f.width;
      screenH = f.height;
    }
    const bool fits = f.width > 0 && f.height > 0 && f.left + f.width <= screenW && f.top + f.height <= screenH;
    if (fits) frames.push_back(std::move(f));
    ++s.pos;  // minimum code size
    if (!s.SkipBlocks()) break;
  }
  return true;
}

bool CxRasterGIF::Decode(CxFile* file) {
  if (!file) return false;
  try {
    const long long size = codecguard::BytesLeft(file);
    if (size < 13) throw "Not a GIF file";
    if (size > kMaxGifFile) throw "GIF file too large";
    // The signature first: a decode that tries every format comes here with files of every
    // kind, and reading a large one whole only to refuse it costs as much as decoding it.
    const LONG start = file->Tell();
    BYTE signature[4];
    if (file->Read(signature, 1, sizeof(signature)) != sizeof(signature) ||
        std::memcmp(signature, "GIF8", 4) != 0 || !file->Seek(start, SEEK_SET)) {
      throw "Not a GIF file";
    }
    std::vector<BYTE> data(static_cast<size_t>(size));
    if (file->Read(data.data(), 1, data.size()) != data.size()) throw "Not a GIF file";
    LONG screenW = codecguard::Le16(&data[6]), screenH = codecguard::Le16(&data[8]);
    const BYTE background = data[11];
    const bool hasGlobal = (data[10] & 0x80) != 0;
    std::vector<Frame> frames;
    bool fileCut = false;
    if (!ScanFrames(data, frames, screenW, screenH, fileCut)) throw "GIF: truncated colour table";
    info.frameCount = static_cast<LONG>(frames.size());
    if (info.cancel == static_cast<DWORD>(-1)) {
      header.biWidth = screenW;
      header.biHeight = screenH;
      info.type = FormatGif;
      return true;
    }
    if (frames.empty()) throw "GIF: no image in the file";
    if (info.frameIndex < 0 || info.frameIndex >= info.frameCount)
      throw fileCut ? "GIF: frame index out of range (file truncated)" : "GIF: frame index out of range";
    const bool trueColor = frames.size() > 1 && !hasGlobal && frames[0].width != screenW &&
                           frames[0].height != screenH;
    const bool keepAll = info.retrieveAllFrames != 0;
    const size_t last = (trueColor || keepAll) ? frames.size() - 1 : static_cast<size_t>(info.frameIndex);
    // Frames drawn through different colour tables are composed in colour as well.
    bool colourCanvas = trueColor;
    for (size_t i = 1; i <= last && !colourCanvas; ++i) colourCanvas = frames[i].table != frames[0].table;
    // Index canvas and picture, plus the colour canvas and its drawn-pixel plane when needed.
    const unsigned budgetBits = colourCanvas ? 64 : 16;
    const unsigned long long screenArea = static_cast<unsigned long long>(screenW) * static_cast<unsigned long long>(screenH);
    if (!codecguard::WithinByteBudget(static_cast<unsigned long long>(screenW), static_cast<unsigned long long>(screenH), budgetBits) ||
        screenArea > static_cast<unsigned long long>(size) * kLzwPixelsPerByte + kLzwPixelsPerByte)
      throw "GIF: screen size out of proportion to the file";

    const size_t screenPixels = static_cast<size_t>(screenW) * static_cast<size_t>(screenH);
    const int firstTransparent = frames[0].transparent;
    const BYTE fillIndex = static_cast<BYTE>(firstTransparent >= 0 ? firstTransparent : background);
    std::vector<BYTE> canvas(screenPixels, fillIndex), saved;  // rows from the top
    // The canvas in colour as well: frames with tables of their own keep their colours
    // there, and `painted` tells the pixels some frame has drawn from the see-through ones.
    std::vector<BYTE> rgb(colourCanvas ? screenPixels * 3 : 0, 0), savedRgb;
    std::vector<BYTE> painted(colourCanvas ? screenPixels : 0, 0), savedPainted;
    std::vector<BYTE> fillRgb(3, 0);
    if (colourCanvas && !trueColor && static_cast<size_t>(fillIndex) * 3 + 2 < frames[0].table.size()) {
      const BYTE* t = &frames[0].table[static_cast<size_t>(fillIndex) * 3];
      fillRgb.assign(t, t + 3);
      for (size_t i = 0; i < screenPixels; ++i) std::memcpy(&rgb[3 * i], t, 3);
    }
    // The first frame whose code stream ends early, in rows of that frame.
    bool cut = false;
    size_t cutRows = 0, cutTotal = 0;
    bool tablesDiffer = false;
    // A true-colour file's see-through pixels show its transparent colour.
    RGBQUAD clearColour{0, 0, 0, 0};
    if (trueColor && firstTransparent >= 0 && static_cast<size_t>(firstTransparent) * 3 + 2 < frames[0].table.size()) {
      const BYTE* t = &frames[0].table[static_cast<size_t>(firstTransparent) * 3];
      clearColour = RGBQUAD{t[2], t[1], t[0], 0};
      for (size_t i = 0; i < screenPixels; ++i) {
        rgb[3 * i] = t[0];
        rgb[3 * i + 1] = t[1];
        rgb[3 * i + 2] = t[2];
      }
    }
    if (keepAll) DestroyFrames();
    if ((last + 1) * static_cast<unsigned long long>(screenPixels) > kComposeBudget)
      throw "GIF: too many frames of this size to compose";
    if (keepAll && frames.size() * static_cast<unsigned long long>(screenPixels) > kKeepBudget)
      throw "GIF: too many frames of this size to keep";
    std::unique_ptr<CxRaster> chosen;
    // A frame's picture is done: its timing, a copy kept for an animation, and the one asked
    // for chosen. The picture is the whole screen, so it sits at the origin: the frame's own
    // place would make a writer put the whole screen there again.
    const auto finishFrame = [&](std::unique_ptr<CxRaster> image, const Frame& f, size_t i) {
      image->SetFrameDelay(f.delay);
      image->SetDisposalMethod(f.disposal);
      image->SetOffset(0, 0);
      image->SetRetrieveAllFrames(0);
      image->SetFrameIndex(static_cast<LONG>(i));
      if (keepAll) {
        auto copy = std::make_unique<CxRaster>(*image);
        if (!copy->IsValid()) throw "GIF: out of memory";
        AppendFrame(std::move(copy));
      }
      if (i == static_cast<size_t>(info.frameIndex)) chosen = std::move(image);
    };
    std::vector<BYTE> pixels;
    for (size_t i = 0; i <= last; ++i) {
      if (info.cancel) throw "";
      const Frame& f = frames[i];
      if (i > 0) {
        const Frame& before = frames[i - 1];
        if (before.disposal == 2) {
          for (LONG y = before.top; y < before.top + before.height; ++y) {
            const size_t row = static_cast<size_t>(y) * screenW + before.left;
            std::fill_n(&canvas[row], before.width, fillIndex);
            if (!colourCanvas) continue;
            std::fill_n(&painted[row], before.width, 0);
            if (trueColor) continue;
            for (LONG x = 0; x < before.width; ++x) std::memcpy(&rgb[(row + x) * 3], fillRgb.data(), 3);
          }
        } else if (before.disposal == 3 && !saved.empty()) {
          canvas = saved;
          rgb = savedRgb;
          painted = savedPainted;
        }
      }
      if (f.disposal == 3) {
        saved = canvas;
        savedRgb = rgb;
        savedPainted = painted;
      }
      if (f.table != frames[0].table) tablesDiffer = true;
      pixels.assign(static_cast<size_t>(f.width) * static_cast<size_t>(f.height), 0);
      const size_t got = DecodeLzw(data, f.codePosition, pixels);
      // A file that ends before the first row of its first image holds no picture at all.
      if (i == 0 && got < static_cast<size_t>(f.width)) throw "GIF: image data truncated";
      if (got < pixels.size() && !cut) {
        cut = true;
        cutRows = got / static_cast<size_t>(f.width);
        cutTotal = static_cast<size_t>(f.height);
      }
      const std::vector<LONG> order = RowOrder(f.height, f.interlaced);
      const size_t colors = f.table.size() / 3;
      const size_t frameWidth = static_cast<size_t>(f.width);
      // Row by row: the rows decoded whole and the part of the row the data ended in.
      for (size_t n = 0, r = 0; n < got; n += frameWidth, ++r) {
        const size_t count = std::min(frameWidth, got - n);
        const BYTE* in = &pixels[n];
        const size_t start = static_cast<size_t>(f.top + order[r]) * static_cast<size_t>(screenW) +
                             static_cast<size_t>(f.left);
        if (f.transparent < 0 && !colourCanvas) {
          std::memcpy(&canvas[start], in, count);
          continue;
        }
        for (size_t x = 0; x < count; ++x) {
          const BYTE index = in[x];
          if (static_cast<int>(index) == f.transparent) continue;
          const size_t at = start + x;
          canvas[at] = index;
          if (!colourCanvas) continue;
          painted[at] = 255;
          if (index < colors) std::memcpy(&rgb[at * 3], &f.table[index * 3u], 3);
        }
      }
      // The last frame's codes are all placed: their buffer, as large as the picture, goes
      // before the picture is made.
      if (i == last) std::vector<BYTE>().swap(pixels);
      if (trueColor || (!keepAll && i != static_cast<size_t>(info.frameIndex))) continue;
      if (tablesDiffer) {
        // Frames up to this one drew through different colour tables: no one palette holds
        // the picture, so it is given in true colour.
        finishFrame(ComposedInColour(*this, rgb, painted, screenW, screenH, firstTransparent >= 0), f, i);
        continue;
      }
      // This frame as a picture: the composed canvas in the frame's colours.
      const size_t tableColors = std::max<size_t>(colors, 2);
      const int bpp = BppOfColors(std::max<size_t>(tableColors, static_cast<size_t>(fillIndex) + 1));
      auto image = std::make_unique<CxRaster>(FormatGif);
      image->CopyInfoBlock(*this);
      if (!image->Create(static_cast<DWORD>(screenW), static_cast<DWORD>(screenH), static_cast<DWORD>(bpp), FormatGif))
        throw "GIF: out of memory";
      if (colors) image->SetPaletteFromTriples(f.table.data(), static_cast<DWORD>(colors));
      for (LONG y = 0; y < screenH; ++y) {
        PackIndices(&canvas[static_cast<size_t>(y) * static_cast<size_t>(screenW)], screenW, bpp,
                    image->GetRowUnchecked(screenH - 1 - y));
      }
      image->SetBackgroundIndex(f.transparent);
      finishFrame(std::move(image), f, i);
    }
    const LONG frameCount = static_cast<LONG>(frames.size());
    if (trueColor) {
      if (!Create(static_cast<DWORD>(screenW), static_cast<DWORD>(screenH), 24, FormatGif)) throw "GIF: out of memory";
      for (LONG y = 0; y < screenH; ++y) {
        BYTE* row = GetRowUnchecked(screenH - 1 - y);
        for (LONG x = 0; x < screenW; ++x) {
          const BYTE* c = &rgb[(static_cast<size_t>(y) * screenW + x) * 3];
          row[3 * x] = c[2];
          row[3 * x + 1] = c[1];
          row[3 * x + 2] = c[0];
        }
      }
      info.frameDelay = frames.back().delay;
      info.backgroundIndex = -1;
      if (frames.back().transparent >= 0 && firstTransparent >= 0) {
        info.backgroundColor = clearColour;
        info.backgroundIndex = 0;
      }
    } else {
      if (!chosen) throw "GIF: frame not decoded";
      const LONG index = info.frameIndex;
      const BYTE keep = info.retrieveAllFrames;
      if (!Transfer(*chosen, false)) throw "GIF: out of memory";
      info.frameIndex = index;
      info.retrieveAllFrames = keep;
    }
    info.frameCount = frameCount;
    info.type = FormatGif;
    if (cut) {
      SetLastError(codecguard::TruncatedText("GIF", cutRows, cutTotal).c_str());
    } else if (fileCut) {
      // The frames asked for are whole, yet the file stops short: later frames may be lost.
      const std::string text = "GIF: file truncated: it ends before its trailer (" + std::to_string(frames.size()) +
                               (frames.size() == 1 ? " frame found)" : " frames found)");
      SetLastError(text.c_str());
    }
    return true;
  } catch (const char* text) {
    if (text && *text) SetLastError(text);
  }
  return false;
}

// ---- writer --------------------------------------------------------------------------

void CxRasterGIF::WriteHeader(CxFile* file, LONG width, LONG height, const CxRaster* palette) {
  BYTE h[13] = {'G', 'I', 'F', '8', '9', 'a'};
  codecguard::PutLe16(h + 6, static_cast<unsigned>(width));
  codecguard::PutLe16(h + 8, static_cast<unsigned>(height));
  if (!palette || !palette->IsPaletteImage()) {
    h[10] = 0x11;
    file->Write(h, 1, sizeof(h));
    return;
  }
  const int bpp = static_cast<int>(palette->GetBpp());
  h[10] = static_cast<BYTE>(0x80 | ((bpp - 1) << 4) | (bpp - 1));
  file->Write(h, 1, sizeof(h));
  for (DWORD i = 0; i < (1u << bpp); ++i) {
    const RGBQUAD c = i < palette->GetColorCount() ? palette->GetPaletteColor(i) : RGBQUAD{0, 0, 0, 0};
    const BYTE t[3] = {c.rgbRed, c.rgbGreen, c.rgbBlue};
    file->Write(t, 1, 3);
  }
}

void CxRasterGIF::WriteGraphicControl(CxFile* file, const CxRaster& image) {
  const LONG transparent = image.GetBackgroundIndex();
  BYTE b[8] = {'!', 0xF9, 4, 0, 0, 0, 0, 0};
  b[3] = static_cast<BYTE>((transparent >= 0 ? 1 : 0) | ((image.GetDisposalMethod() & 7) << 2));
  codecguard::PutLe16(b + 4, static_cast<unsigned>(image.GetFrameDelay()));
  b[6] = static_cast<BYTE>(transparent);
  file->Write(b, 1, sizeof(b));
}

void CxRasterGIF::WriteLoopExtension(CxFile* file) {
  BYTE b[19] = {'!', 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
  codecguard::PutLe16(b + 16, static_cast<unsigned>(std::max<LONG>(0, loopCount - 1)));
  file->Write(b, 1, sizeof(b));
}

void CxRasterGIF::WriteCommentBlock(CxFile* file) {
  if (comment.empty()) return;
  const BYTE head[3] = {'!', 0xFE, static_cast<BYTE>(comment.size())};
  file->Write(head, 1, 3);
  file->Write(comment.data(), 1, comment.size());
  file->PutC(0);
}

void CxRasterGIF::WriteBody(CxFile* file, const CxRaster& image, bool localTable, bool placed) {
  const LONG width = image.GetWidth(), height = image.GetHeight();
  const int bpp = static_cast<int>(image.GetBpp());
  BYTE d[10] = {','};
  LONG x0 = 0, y0 = 0;
  if (placed) image.GetOffset(&x0, &y0);
  codecguard::PutLe16(d + 1, static_cast<unsigned>(x0));
  codecguard::PutLe16(d + 3, static_cast<unsigned>(y0));
  codecguard::PutLe16(d + 5, static_cast<unsigned>(width));
  codecguard::PutLe16(d + 7, static_cast<unsigned>(height));
  d[9] = localTable ? static_cast<BYTE>(0x80 | (bpp - 1)) : 0;
  file->Write(d, 1, sizeof(d));
  if (localTable) {
    for (DWORD i = 0; i < (1u << bpp); ++i) {
      const RGBQUAD c = i < image.GetColorCount() ? image.GetPaletteColor(i) : RGBQUAD{0, 0, 0, 0};
      const BYTE t[3] = {c.rgbRed, c.rgbGreen, c.rgbBlue};
      file->Write(t, 1, 3);
    }
  }
  const int minSize = bpp == 1 ? 2 : bpp;
  file->PutC(static_cast<BYTE>(minSize));
  std::vector<BYTE> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  size_t n = 0;
  for (LONG y = height - 1; y >= 0; --y)
    for (LONG x = 0; x < width; ++x) pixels[n++] = image.GetPixelIndexUnchecked(x, y);
  GifCodeStream stream(file, minSize + 1);
  bool ok;
  switch (image.GetCodecOption(FormatGif)) {
    case 1: ok = stream.WriteUncompressed(pixels.data(), pixels.size()); break;
    case 2: ok = stream.WriteRunLength(pixels.data(), pixels.size()); break;
    default: ok = stream.WriteLzw(pixels.data(), pixels.size()); break;
  }
  if (!ok) throw "Write Error in GIF file";
  file->PutC(0);
}

bool CxRasterGIF::Encode(CxFile* file) {
  if (CheckEncodeTarget(file)) return false;
  if (GetWidth() > 0xFFFF || GetHeight() > 0xFFFF) {
    SetLastError("GIF image too large");
    return false;
  }
  if (GetBpp() > 8) return EncodeTrueColor(file);
  const LONG frames = std::min<LONG>(info.frameCount, static_cast<LONG>(Frames().size()));
  if (frames > 1) {
    std::vector<CxRaster*> list;
    for (LONG i = 0; i < frames; ++i) list.push_back(GetFrame(i));
    return Encode(file, list.data(), frames, false, false);
  }
  try {
    WriteHeader(file, GetWidth(), GetHeight(), this);
    WriteGraphicControl(file, *this);
    WriteCommentBlock(file);
    // The screen is the image's own size: an offset it carries (a placed page, a frame
    // meant for an animation) would push it off the screen, and readers drop such an image.
    WriteBody(file, *this, false, false);
    file->PutC(';');
    if (file->Error()) throw "Write Error in GIF file";
    return true;
  } catch (const char* text) {
    if (text && *text) SetLastError(text);
  }
  return false;
}

bool CxRasterGIF::Encode(CxFile* file, CxRaster** images, LONG count, bool localColorTables, bool localDisposal) {
  try {
    if (!file) throw "invalid file pointer";
    if (!images || count <= 0 || !images[0]) throw "multipage GIF, no images!";
    LONG screenW = 0, screenH = 0;
    for (LONG i = 0; i < count; ++i) {
      CxRaster* image = images[i];
      if (!image) throw "Bad image pointer";
      if (!image->IsValid()) throw "Empty image";
      if (!image->IsPaletteImage())
        throw "CxRasterGIF::Encode cannot create animated GIFs with a true color frame. Use DecreaseBpp before";
      LONG x = 0, y = 0;
      image->GetOffset(&x, &y);
      // The screen must hold every frame where it is placed, or readers drop the frame.
      screenW = std::max<LONG>(screenW, std::max<LONG>(0, x) + image->GetWidth());
      screenH = std::max<LONG>(screenH, std::max<LONG>(0, y) + image->GetHeight());
    }
    if (screenW > 0xFFFF || screenH > 0xFFFF) throw "GIF image too large";
    WriteHeader(file, screenW, screenH, images[0]);
    if (loopCount != 1) WriteLoopExtension(file);
    for (LONG i = 0; i < count; ++i) {
      CxRaster& image = *images[i];
      const BYTE kept = image.GetDisposalMethod();
      if (!localDisposal) image.SetDisposalMethod(info.disposalMethod);
      WriteGraphicControl(file, image);
      image.SetDisposalMethod(kept);
      if (i == 0) WriteCommentBlock(file);
      // A frame whose palette is not the global table's carries its own, or its indices
      // would be read through the first image's colours.
      const bool ownTable = localColorTables || image.GetBpp() != images[0]->GetBpp() ||
                            !image.IsSamePalette(*images[0], false);
      WriteBody(file, image, i > 0 && ownTable, true);
    }
    file->PutC(';');
    if (file->Error()) throw "Write Error in GIF file";
    return true;
  } catch (const char* text) {
    if (text && *text) SetLastError(text);
  }
  return false;
}

// A true-colour picture as cells of at most 255 colours each, every cell an image with its
// own colour table placed at its offset.
bool CxRasterGIF::EncodeTrueColor(CxFile* file) {
  try {
    const LONG width = GetWidth(), height = GetHeight();
    WriteHeader(file, width, height, nullptr);
    WriteCommentBlock(file);
    const bool transparent = info.backgroundIndex >= 0;
    CxRaster cell(FormatGif);
    cell.SetCodecOption(GetCodecOption(FormatGif), FormatGif);
    for (LONG y = 0; y < height; y += kCellHeight) {
      const LONG h = std::min<LONG>(kCellHeight, height - y);
      for (LONG x = 0; x < width; x += kCellWidth) {
        const LONG w = std::min<LONG>(kCellWidth, width - x);
        if (cell.GetWidth() != w || cell.GetHeight() != h) {
          if (!cell.Create(static_cast<DWORD>(w), static_cast<DWORD>(h), 8, FormatGif)) throw "GIF: out of memory";
          cell.SetCodecOption(GetCodecOption(FormatGif), FormatGif);
        }
        RGBQUAD palette[256] = {};
        if (transparent) palette[0] = info.backgroundColor;
        for (LONG j = 0; j < h; ++j)
          for (LONG k = 0; k < w; ++k) {
            RGBQUAD c = GetPixelColorRgb(x + k, height - 1 - (y + j));
            c.rgbReserved = 0;
            palette[1 + k + kCellWidth * j] = c;
          }
        cell.SetPalette(palette, 256);
        for (LONG j = 0; j < h; ++j)
          for (LONG k = 0; k < w; ++k) {
            const RGBQUAD c = GetPixelColorRgb(x + k, height - 1 - (y + j));
            // The first entry of that colour; entry 0 only when it is the transparent one.
            BYTE index = static_cast<BYTE>(1 + k + kCellWidth * j);
            if (transparent && c.rgbRed == palette[0].rgbRed && c.rgbGreen == palette[0].rgbGreen &&
                c.rgbBlue == palette[0].rgbBlue)
              index = 0;
            cell.WritePixelIndex(k, h - 1 - j, index);
          }
        cell.SetBackgroundIndex(transparent ? 0 : -1);
        cell.SetOffset(x, y);
        cell.SetFrameDelay(0);
        WriteGraphicControl(file, cell);
        WriteBody(file, cell, true, true);
      }
    }
    file->PutC(';');
    if (file->Error()) throw "Write Error in GIF file";
    return true;
  } catch (const char* text) {
    if (text && *text) SetLastError(text);
  }
  return false;
}
