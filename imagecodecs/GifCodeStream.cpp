#include "imagecodecs/GifCodeStream.h"

#include <vector>

namespace {

constexpr int kMaxCodes = 4096;
constexpr int kHashSize = 5003;  // a prime a little above the table size
constexpr int kBlockLimit = 254;

}  // namespace

GifCodeStream::GifCodeStream(CxFile* file, int initialWidth)
    : file(file), initialWidth(initialWidth), clearCode(1 << (initialWidth - 1)), endCode(clearCode + 1) {
  Reset();
}

void GifCodeStream::Reset() {
  width = initialWidth;
  maxCode = (1 << width) - 1;
  nextFree = clearCode + 2;
  clearPending = false;
}

void GifCodeStream::PutByte(BYTE b) {
  block[blockLength++] = b;
  if (blockLength >= kBlockLimit) FlushBlock();
}

void GifCodeStream::FlushBlock() {
  if (blockLength == 0) return;
  const BYTE length = static_cast<BYTE>(blockLength);
  if (file->Write(&length, 1, 1) != 1 || file->Write(block, 1, static_cast<size_t>(blockLength)) != static_cast<size_t>(blockLength))
    failed = true;
  blockLength = 0;
}

// Codes go out least significant bit first. The width grows once the decoder, which builds
// its table one code behind us, will have filled the current width.
void GifCodeStream::Output(int code) {
  accumulator |= static_cast<unsigned long>(code) << bitCount;
  bitCount += width;
  while (bitCount >= 8) {
    PutByte(static_cast<BYTE>(accumulator & 0xFF));
    accumulator >>= 8;
    bitCount -= 8;
  }
  if (clearPending) {
    width = initialWidth;
    maxCode = (1 << width) - 1;
    clearPending = false;
  } else if (nextFree > maxCode && width < 12) {
    ++width;
    maxCode = (1 << width) - 1;
  }
}

void GifCodeStream::Finish() {
  Output(endCode);
  while (bitCount > 0) {
    PutByte(static_cast<BYTE>(accumulator & 0xFF));
    accumulator >>= 8;
    bitCount -= 8;
  }
  bitCount = 0;
  accumulator = 0;
  FlushBlock();
  file->Flush();
  if (file->Error()) failed = true;
}

bool GifCodeStream::WriteLzw(const BYTE* pixels, size_t count) {
  Reset();
  std::vector<int> keys(kHashSize, -1);
  std::vector<int> codes(kHashSize, 0);
  Output(clearCode);
  if (count == 0) {
    Finish();
    return !failed;
  }
  int current = pixels[0];
  for (size_t n = 1; n < count; ++n) {
    const int c = pixels[n];
    const int key = (c << 12) | current;
    int slot = ((c << 4) ^ current) % kHashSize;
    const int step = slot == 0 ? 1 : kHashSize - slot;
    bool found = false;
    while (keys[slot] >= 0) {
      if (keys[slot] == key) {
        current = codes[slot];
        found = true;
        break;
      }
      slot -= step;
      if (slot < 0) slot += kHashSize;
    }
    if (found) continue;
    Output(current);
    current = c;
    if (nextFree < kMaxCodes) {
      codes[slot] = nextFree++;
      keys[slot] = key;
    } else {
      std::fill(keys.begin(), keys.end(), -1);
      clearPending = true;
      Output(clearCode);
      nextFree = clearCode + 2;
    }
  }
  Output(current);
  Finish();
  return !failed;
}

// Every pixel is its own code. The decoder still adds a table entry per code, so a clear
// code is sent before the table would force a wider code.
bool GifCodeStream::WriteUncompressed(const BYTE* pixels, size_t count) {
  Reset();
  const int limit = (1 << initialWidth) - 2;
  Output(clearCode);
  int sinceClear = 0;
  for (size_t n = 0; n < count; ++n) {
    Output(pixels[n]);
    if (++sinceClear >= limit - clearCode) {
      clearPending = true;
      Output(clearCode);
      sinceClear = 0;
    }
  }
  Finish();
  return !failed;
}

// Runs of one index: after a clear, the decoder's table gains the strings p, pp, ppp, ...
// as we send p, then the code of pp, then of ppp; each code therefore carries one more
// pixel than the one before. Runs of three or more are cut into such rising codes on a
// fresh table; shorter runs go out as literals. The table is cleared before it fills, so
// the width stays bounded.
bool GifCodeStream::WriteRunLength(const BYTE* pixels, size_t count) {
  Reset();
  Output(clearCode);
  auto restart = [this]() {
    clearPending = true;
    Output(clearCode);
    nextFree = clearCode + 2;
  };
  auto emit = [this](int code) {
    Output(code);
    if (nextFree < kMaxCodes) ++nextFree;
  };
  size_t n = 0;
  while (n < count) {
    const BYTE p = pixels[n];
    size_t run = 1;
    while (n + run < count && pixels[n + run] == p) ++run;
    n += run;
    if (run <= 2) {
      for (size_t i = 0; i < run; ++i) {
        if (nextFree >= kMaxCodes - 1) restart();
        emit(p);
      }
      continue;
    }
    restart();
    emit(p);
    size_t done = 1;
    int longest = 1;
    while (done < run) {
      if (nextFree >= kMaxCodes - 1) {
        restart();
        emit(p);
        ++done;
        longest = 1;
        continue;
      }
      const size_t left = run - done;
      // take = longest + 1 names the entry the decoder is defining right now (previous
      // string plus its own first pixel), a case every decoder resolves.
      const int take = static_cast<size_t>(longest) + 1 <= left ? longest + 1 : static_cast<int>(left);
      emit(take == 1 ? p : clearCode + take);
      if (take > longest) longest = take;
      done += static_cast<size_t>(take);
      if (take <= longest - 1 || take == static_cast<int>(left)) break;
    }
  }
  Finish();
  return !failed;
}
