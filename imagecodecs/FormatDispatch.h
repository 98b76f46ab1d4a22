#pragma once
// Which codecs this build of the image library carries. The format dispatch answers false
// with a last-error text for a format whose codec is missing; callers that must not leave
// an empty file behind (saving by path) ask here before they open one.
#include "platform/WinTypes.h"

bool FormatHasDecoder(DWORD formatId);
bool FormatHasEncoder(DWORD formatId);

// Texts of a format that is known but whose codec this build lacks.
constexpr const char* kNoDecoderText = "Decode: this build has no decoder for the format";
constexpr const char* kNoEncoderText = "Encode: this build has no encoder for the format";
