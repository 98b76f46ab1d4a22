/*
 * Encodes a sample array as a lossless JPEG stream. Encode writes SOI via Headers, then the SOF3
 * frame, one DHT table, an optional DRI and the SOS header. Scan then codes each sample as a
 * difference from its prediction, and an EOI marker closes the stream. The table gives symbols
 * 0..16 the 5-bit codes 0..16 in order, so Diff writes each category as a plain 5-bit number
 * followed by its extra bits. Bits keeps a partial byte in acc_ and nacc_ and stuffs a zero after
 * every 0xFF byte. Flush pads with one bits before each restart marker and at the end.
 */
#pragma once
// A tiny lossless-JPEG encoder for the decoder tests: one Huffman table whose 17 difference
// categories all have 5-bit codes, any predictor 1..7, optional restart interval in rows.
#include <cstdint>
#include <cstdlib>
#include <vector>

struct LjpegTestParams {
  // Sample precision; wide and high are columns and rows, clrs the samples per pixel, psv the
  // predictor.
  int bits = 12;
  int wide = 1;
  int high = 1;
  int clrs = 1;
  int psv = 1;
  int restart_rows = 0;  // 0: no restart interval
  // Single-component frames outside DNG files carry one extra byte after the frame header
  // in the cameras that write them; the decoder drops it.
  bool pad_single_component = true;
  // Sampling byte of the first component: 0x11 plain; otherwise small-raw layout with
  // ((h * v) - 1) & 3 extra samples per pixel (clrs counts them).
  int sampling = 0x11;
  // 0x11 gives 0, 0x21 gives 1 and 0x22 gives 3 extra samples per pixel.
  int SmallRaw() const { return (((sampling >> 4) * (sampling & 15)) - 1) & 3; }
  int Components() const { return clrs - SmallRaw(); }
};

class LjpegTestEncoder {
 public:
  static std::vector<unsigned char> Encode(const std::vector<uint16_t>& samples,
                                           const LjpegTestParams& p) {
    LjpegTestEncoder e;
    e.Headers(p);
    e.Scan(samples, p);
    e.out_.push_back(0xFF);
    e.out_.push_back(0xD9);
    return e.out_;
  }

  // a is the left or running prediction, b the sample above, c the sample above-left. Any psv
  // outside 1..7 predicts 0.
  static int Predict(int psv, int a, int b, int c) {
    switch (psv) {
      case 1: return a;
      case 2: return b;
      case 3: return c;
      case 4: return a + b - c;
      case 5: return a + ((b - c) >> 1);
      case 6: return b + ((a - c) >> 1);
      case 7: return (a + b) >> 1;
      default: return 0;
    }
  }

 private:
  std::vector<unsigned char> out_;
  uint32_t acc_ = 0;
  int nacc_ = 0;

  void Byte(int b) { out_.push_back(static_cast<unsigned char>(b)); }
  void Word(int w) { Byte(w >> 8); Byte(w & 0xFF); }

  void Headers(const LjpegTestParams& p) {
    Word(0xFFD8);
    Word(0xFFC3);
    // The frame length is 8 plus 3 bytes per component.
    Word(8 + 3 * p.Components());
    Byte(p.bits);
    Word(p.high);
    Word(p.wide);
    Byte(p.Components());
    // Each component writes its id, a sampling byte (only the first takes p.sampling) and
    // quantisation table 0.
    for (int c = 0; c < p.Components(); ++c) { Byte(c + 1); Byte(c ? 0x11 : p.sampling); Byte(0); }
    if (p.Components() == 1 && p.pad_single_component) Byte(0);
    Word(0xFFC4);
    // 2 length bytes, the class/id byte, 16 code-length counts and 17 symbols.
    Word(2 + 1 + 16 + 17);
    Byte(0x00);
    for (int len = 1; len <= 16; ++len) Byte(len == 5 ? 17 : 0);
    for (int s = 0; s <= 16; ++s) Byte(s);
    if (p.restart_rows) {
      Word(0xFFDD);
      Word(4);
      // The interval counts pixels, one per MCU, so restart_rows rows span restart_rows * wide of
      // them.
      Word(p.restart_rows * p.wide);
    }
    Word(0xFFDA);
    Word(6 + 2 * p.Components());
    Byte(p.Components());
    for (int c = 0; c < p.Components(); ++c) { Byte(c + 1); Byte(0x00); }
    // The predictor goes in Ss; Se and the point transform are 0.
    Byte(p.psv);
    Byte(0);
    Byte(0);
  }

  void Bits(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      acc_ = (acc_ << 1) | ((value >> i) & 1);
      if (++nacc_ == 8) {
        Byte(static_cast<int>(acc_));
        // A zero byte after 0xFF keeps entropy data from looking like a marker.
        if (acc_ == 0xFF) Byte(0);
        acc_ = 0;
        nacc_ = 0;
      }
    }
  }
  void Flush() {
    while (nacc_) Bits(1, 1);
  }

  // d is wrapped to a signed 16-bit value; -32768 is category 16 with no extra bits. For d = -5
  // the category is 3 with extra bits -5 + 7 = 2 (010); d = 5 gives category 3 with bits 101.
  void Diff(int d) {
    d &= 0xFFFF;
    if (d >= 0x8000) d -= 0x10000;
    if (d == -32768) {
      Bits(16, 5);
      return;
    }
    int s = 0;
    while ((std::abs(d) >> s) != 0) ++s;
    Bits(static_cast<uint32_t>(s), 5);
    if (s) Bits(static_cast<uint32_t>(d >= 0 ? d : d + (1 << s) - 1), s);
  }

  void Scan(const std::vector<uint16_t>& x, const LjpegTestParams& p) {
    const int stride = p.wide * p.clrs;
    // Each channel starts predicting from half the range, e.g. 2048 for 12 bits, and resets at
    // every restart interval.
    std::vector<int> vpred(p.clrs, 1 << (p.bits - 1));
    int marker = 0;
    for (int r = 0; r < p.high; ++r) {
      if (p.restart_rows && r % p.restart_rows == 0) {
        for (int& v : vpred) v = 1 << (p.bits - 1);
        if (r) {
          Flush();
          // Restart markers cycle through D0..D7.
          Word(0xFFD0 + (marker++ & 7));
        }
      }
      const int sraw = p.SmallRaw();
      int small = 0;
      for (int col = 0; col < p.wide; ++col) {
        for (int c = 0; c < p.clrs; ++c) {
          const int at = r * stride + col * p.clrs + c;
          int pred;
          // In small-raw layout, samples 0..sraw of a pixel share the running value small (the
          // last such sample). The first sample of a row is the exception and falls back to the
          // row-start prediction.
          if (sraw && c <= sraw && (col || c)) pred = small;
          else if (col) pred = x[at - p.clrs];
          else pred = vpred[c];
          // Two-dimensional prediction applies only from the second row and second column on; the
          // first row and column use the one-dimensional value.
          if (r && col) pred = Predict(p.psv, pred, x[at - stride], x[at - stride - p.clrs]);
          // Keeps each channel's first-column sample as the next row's start prediction; small-raw
          // extras are skipped because they are predicted from small.
          if (!col && !(sraw && c && c <= sraw)) vpred[c] = x[at];
          Diff(x[at] - pred);
          if (c <= sraw) small = x[at];
        }
      }
    }
    Flush();
  }
};
