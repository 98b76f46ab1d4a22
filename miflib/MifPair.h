#pragma once
// Creating, appending to and completing one MIF/MID pair.
#include <optional>
#include <string>

#include "miflib/CMifHandle.h"

namespace mirolet {

// printf into a string, always in the calling thread's locale (callers hold a C locale).
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Creates the pair and writes the header; null when a file cannot be created (already
// reported).
CMifHandle* CreateMifPair(const char* path, int flags, bool noCoordSys);

// Appends one line (the line end is added) to the .mif or the .mid.
void MifLine(CMifHandle& pair, const std::string& text);
// Appends the line "%f %f" of one vertex to the .mif.
void MifVertexLine(CMifHandle& pair, double x, double y);
// The .mid row of one object: id, colour and, where the header declares it, the height.
void MidRow(CMifHandle& pair, long id, int32_t colour, std::optional<double> height = std::nullopt);

void Widen(CMifHandle& pair, double x, double y);

// Writes the bounds into the header, closes both files and frees the handle. False when
// anything failed since the pair was created.
bool FinishMifPair(CMifHandle* pair);

}  // namespace mirolet
