#pragma once
// Image format ids: the `type` and file format of a raster image. 16 and 17 are unused ids;
// the per-format tables (codec options) are addressed by the format index instead.
#include "platform/WinTypes.h"

enum ImageFormat : DWORD {
  FormatUnknown = 0,
  FormatBmp = 1,
  FormatGif = 2,
  FormatJpg = 3,
  FormatPng = 4,
  FormatIco = 5,
  FormatTif = 6,
  FormatTga = 7,
  FormatPcx = 8,
  FormatWbmp = 9,
  FormatWmf = 10,
  FormatJp2 = 11,
  FormatJpc = 12,
  FormatPgx = 13,
  FormatPnm = 14,
  FormatRas = 15,
  FormatSka = 18,
  FormatRaw = 19,
};

// Format indices run 0 .. 17: "unknown" at 0 and the 17 known formats after it.
constexpr DWORD kFormatIndexCount = 18;
