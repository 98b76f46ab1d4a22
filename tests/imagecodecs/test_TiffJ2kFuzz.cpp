// Hostile input for the TIFF and JPEG 2000 decoders: valid files made here, then mutated
// (bytes flipped, header fields set to extremes, files cut short) and decoded under the
// sanitizers. Every outcome must be a clean true or a false with a text, quietly.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/imagecodecs/TiffJ2kFixtures.h"

using tj::Bytes;

namespace {

// Palette depths get a palette of 2^bpp entries. Every pixel is then set by colour from wrapping
// ramps in x, y and x ^ y.
void Fill(CxRaster& image, LONG w, LONG h, DWORD bpp) {
  image.Create(static_cast<DWORD>(w), static_cast<DWORD>(h), bpp, 0);
  if (bpp <= 8) {
    for (DWORD i = 0; i < (1u << bpp); ++i) image.SetPaletteColor(i, static_cast<BYTE>(i * 3), static_cast<BYTE>(i), static_cast<BYTE>(255 - i));
  }
  for (LONG y = 0; y < h; ++y) {
    for (LONG x = 0; x < w; ++x) {
      image.SetPixelColor(x, y, RGBQUAD{static_cast<BYTE>(x * 11), static_cast<BYTE>(y * 7), static_cast<BYTE>(x ^ y), 0});
    }
  }
}

// Eight single-page 33 x 21 seeds that each take a different decoder path, plus one two-page file
// with an 8-bit page and an LZW-coded 24-bit page: nine seeds in all.
std::vector<Bytes> TiffSeeds() {
  struct Seed {
    DWORD bpp;
    bool alpha;
    DWORD compression;
  } seeds[] = {{1, false, COMPRESSION_CCITTFAX4}, {1, false, COMPRESSION_CCITTFAX3}, {4, false, COMPRESSION_PACKBITS},
               {8, false, COMPRESSION_LZW}, {8, true, COMPRESSION_NONE}, {24, false, COMPRESSION_JPEG},
               {24, true, COMPRESSION_ADOBE_DEFLATE}, {24, false, COMPRESSION_NONE}};
  std::vector<Bytes> out;
  for (const Seed& s : seeds) {
    CxRaster image;
    Fill(image, 33, 21, s.bpp);
    if (s.alpha) image.CreateAlphaPlane();
    image.SetCodecOption(s.compression, FormatTif);
    out.push_back(tj::EncodeToMemory(image, FormatTif));
  }
  CxRaster a, b;
  Fill(a, 9, 9, 8);
  Fill(b, 12, 5, 24);
  b.SetCodecOption(COMPRESSION_LZW, FormatTif);
  CxRaster* list[] = {&a, &b};
  CxMemFile file;
  file.Open();
  // The encode result is not checked. DecodeMutants asserts that every seed is non-empty.
  a.Encode(&file, list, 2, FormatTif);
  out.emplace_back(file.GetBuffer(false), file.GetBuffer(false) + file.Size());
  return out;
}

std::vector<Bytes> Jpeg2000Seeds() {
  std::vector<Bytes> out;
  // JP2 and codestream files at 8-bit grey and 24-bit colour. The grey ones use quality 100 and
  // the colour ones 60.
  for (DWORD format : {FormatJp2, FormatJpc}) {
    for (DWORD bpp : {8u, 24u}) {
      CxRaster image;
      Fill(image, 40, 24, bpp);
      if (bpp == 8) image.SetGrayPalette();
      image.SetJpegQualityF(bpp == 8 ? 100.0f : 60.0f);
      out.push_back(tj::EncodeToMemory(image, format));
    }
  }
  CxRaster colour, grey;
  Fill(colour, 20, 12, 24);
  Fill(grey, 20, 12, 8);
  grey.SetGrayPalette();
  // The same decode call also receives PNM, PGX and RAS files and hand-built bytes, so those
  // readers get mutated too.
  out.push_back(tj::EncodeToMemory(colour, FormatPnm));
  out.push_back(tj::EncodeToMemory(grey, FormatPnm));
  out.push_back(tj::EncodeToMemory(grey, FormatPgx));
  out.push_back(tj::EncodeToMemory(colour, FormatRas));
  const Bytes runs = {0x59, 0xA6, 0x6A, 0x95, 0, 0, 0, 9, 0, 0, 0, 2, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 2,
                      0, 0, 0, 1, 0, 0, 0, 6, 1, 2, 3, 4, 5, 6, 0x80, 5, 1, 0x80, 0, 0x80, 3, 0, 0x80, 2, 1, 7, 7};
  out.push_back(runs);
  // A plain-text colour PNM of 3 x 2 with maximum value 65535, and a plain bitmap of 5 x 2 after
  // it.
  const std::string plain = "P3\n# plain\n3 2\n65535\n1 2 3 4 5 6 7 8 9\n10 11 12 13 14 15 16 17 60000\n";
  out.emplace_back(plain.begin(), plain.end());
  const std::string bits = "P1\n5 2\n1 0 1 0 1\n0 1 0 1 0\n";
  out.emplace_back(bits.begin(), bits.end());
  return out;
}

// Applies one of four mutations, chosen by rng() % 4. The seed must be non-empty, since pos spans
// 0 .. size - 1.
Bytes Mutate(const Bytes& seed, std::mt19937& rng) {
  Bytes m = seed;
  std::uniform_int_distribution<size_t> pos(0, m.size() - 1);
  switch (rng() % 4) {
    case 0:  // a few random bytes
      // Writes 1 to 8 random bytes at random positions, which may repeat.
      for (int i = 0, n = 1 + static_cast<int>(rng() % 8); i < n; ++i) m[pos(rng)] = static_cast<BYTE>(rng());
      break;
    case 1: {  // a 32-bit field set to an extreme, often in the header and directories
      static const DWORD extremes[] = {0, 1, 0xFFFFFFFFu, 0x7FFFFFFFu, 0xFFFFu, 0x10000u, 65500u, 0x80000000u};
      const DWORD v = extremes[rng() % 8];
      const size_t at = pos(rng);
      // Writes little-endian and stops at the end of the file. 0x10000 becomes 00 00 01 00.
      for (int k = 0; k < 4 && at + k < m.size(); ++k) m[at + k] = static_cast<BYTE>(v >> (8 * k));
      break;
    }
    case 2:  // cut short
      // The new length is 1 .. size. At least one byte is kept, and when pos draws size - 1 the
      // file stays whole.
      m.resize(1 + pos(rng));
      break;
    default:  // bits flipped in the first 200 bytes (header, first directory or boxes)
      // The modulo keeps each of the three flips in the first 200 bytes, or in the whole file when
      // it is shorter.
      for (int i = 0; i < 3; ++i) m[pos(rng) % std::min<size_t>(m.size(), 200)] ^= static_cast<BYTE>(1u << (rng() % 8));
      break;
  }
  return m;
}

// QF_FUZZ_SCALE (an integer) multiplies the rounds for a longer run by hand.
int Scaled(int rounds) {
  // A missing, zero, negative or non-numeric value gives factor 1. A value of 5 turns 600 rounds
  // into 3000.
  const char* scale = std::getenv("QF_FUZZ_SCALE");
  const int factor = scale ? std::atoi(scale) : 1;
  return rounds * (factor > 0 ? factor : 1);
}

void DecodeMutants(const std::vector<Bytes>& seeds, DWORD format, unsigned seedValue, int rounds) {
  // The factor is added to the seed, so each scale replays its own fixed sequence of mutants.
  std::mt19937 rng(seedValue + static_cast<unsigned>(Scaled(1)));
  rounds = Scaled(rounds);
  ::testing::internal::CaptureStderr();
  int accepted = 0;
  for (const Bytes& seed : seeds) {
    ASSERT_FALSE(seed.empty());
    for (int i = 0; i < rounds; ++i) {
      const Bytes m = Mutate(seed, rng);
      // Each mutant is decoded as page 0 and as page 1, so the multi-page and missing-page paths
      // run as well.
      for (LONG frame : {0L, 1L}) {
        CxRaster image;
        const bool ok = tj::DecodeFromMemory(m, format, image, frame);
        if (ok) {
          ++accepted;
          EXPECT_TRUE(image.IsValid());
        } else {
          EXPECT_NE(std::string(image.GetLastErrorText()), "") << "mutant " << i;
        }
      }
    }
  }
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "") << "the decoders printed to the console";
  ::testing::Test::RecordProperty("accepted", accepted);
}

// 9 seeds × 600 rounds × 2 pages gives 10 800 decodes at scale 1.
TEST(TiffFuzz, MutatedFilesFailCleanly) { DecodeMutants(TiffSeeds(), FormatTif, 1234u, 600); }

// 11 seeds × 60 rounds × 2 pages gives 1 320 decodes at scale 1. Format 0 is passed for every
// seed.
TEST(Jpeg2000Fuzz, MutatedFilesFailCleanly) { DecodeMutants(Jpeg2000Seeds(), 0, 98765u, 60); }

// A tiny file that claims a giant picture is refused before anything is allocated.
TEST(TiffFuzz, HugeDimensionsAreRefused) {
  CxRaster image;
  Fill(image, 8, 8, 8);
  image.SetCodecOption(COMPRESSION_NONE, FormatTif);
  Bytes bytes = tj::EncodeToMemory(image, FormatTif);
  // Reads the first directory's offset from header bytes 4 to 7 as little-endian, so the encoder's
  // output must be little-endian for this to work.
  const DWORD ifd = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (static_cast<DWORD>(bytes[7]) << 24);
  const WORD entries = static_cast<WORD>(bytes[ifd] | (bytes[ifd + 1] << 8));
  for (WORD e = 0; e < entries; ++e) {
    // Each 12-byte entry holds the tag, type, count and value. The value sits at bytes 8 to 11.
    BYTE* entry = &bytes[ifd + 2 + 12 * e];
    const int tag = entry[0] | (entry[1] << 8);
    if (tag == TIFFTAG_IMAGEWIDTH || tag == TIFFTAG_IMAGELENGTH) {
      // A LONG type makes the reader take all four value bytes, so the width and height exceed
      // what a 16-bit SHORT could carry.
      entry[2] = 4;  // LONG
      entry[8] = 0x00;
      entry[9] = 0xFF;
      entry[10] = 0x00;
      entry[11] = 0x00;  // 65280
    }
  }
  CxRaster back;
  EXPECT_FALSE(tj::DecodeFromMemory(bytes, FormatTif, back));
  EXPECT_STREQ(back.GetLastErrorText(), "Invalid TIFF image dimensions");
  EXPECT_FALSE(back.IsValid());
}

TEST(Jpeg2000Fuzz, HugeDimensionsAreRefused) {
  CxRaster image;
  Fill(image, 16, 16, 24);
  image.SetJpegQualityF(100);
  Bytes bytes = tj::EncodeToMemory(image, FormatJpc);
  // SIZ marker right after SOC: FF 51, length, capabilities, then Xsiz and Ysiz.
  ASSERT_EQ(bytes[2], 0xFF);
  ASSERT_EQ(bytes[3], 0x51);
  // Offsets 8 and 12 are Xsiz and Ysiz, after SOC, the SIZ marker, Lsiz and Rsiz. Each is written
  // big-endian.
  for (int k : {8, 12}) {
    bytes[k] = 0x00;
    bytes[k + 1] = 0x01;
    bytes[k + 2] = 0x00;
    bytes[k + 3] = 0x00;  // 65536
  }
  CxRaster back;
  EXPECT_FALSE(tj::DecodeFromMemory(bytes, FormatJpc, back));
  // Only a non-empty text is required here, not a particular message.
  EXPECT_NE(std::string(back.GetLastErrorText()), "");
  EXPECT_FALSE(back.IsValid());
}

}  // namespace
