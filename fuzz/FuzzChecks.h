#pragma once
// What every fuzz target does after a successful read: it walks the result the way a caller
// would (every plane, layer, frame and the corner pixels), so that a read which answers
// success with a half-built image shows up under the sanitizers instead of passing.
#include <cstddef>
#include <cstdint>
#include <string>

class CxRaster;

namespace qffuzz {

// Whether the last input a target ran was accepted by its reader as sound. The replay program
// uses it to check files cut short, which a reader must refuse or read with a note.
void SetAccepted(bool accepted);
bool WasAccepted();

// Reads the pixel block, the palette, the planes and the corner pixels of the image and,
// recursively, of its layers and frames. Aborts when the image contradicts itself.
void TouchRaster(const CxRaster& image);

// Folds bytes into a value the optimiser cannot drop.
void Consume(const void* data, size_t size);
void ConsumeValue(double value);

// Writes the input to a file of this process (one per suffix, rewritten each call) for
// readers that only take a path. Empty when the file cannot be written.
std::string WriteInputFile(const uint8_t* data, size_t size, const char* suffix);
// The same under a name of the caller's choice.
std::string WriteScratchFile(const char* name, const uint8_t* data, size_t size);
// A path in this process's scratch folder; the file is not created.
std::string ScratchPath(const char* name);

// Stops with a message naming the broken expectation (a finding, not a refusal).
[[noreturn]] void Fail(const char* what);

}  // namespace qffuzz
