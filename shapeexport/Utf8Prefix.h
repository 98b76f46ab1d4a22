#pragma once
// Shortening a name to a byte budget without splitting a UTF-8 character: a name cut
// inside one is no longer valid UTF-8, and readers that decode it print a broken name or
// write invalid text. Bytes that are not UTF-8 are cut where the budget ends.
#include <cstddef>
#include <string>

namespace kestrum {

// Bytes in a UTF-8 sequence with this lead byte; 0 when it leads none.
inline size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

inline bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the longest prefix of `text` of at most maxBytes that ends between
// characters.
inline size_t Utf8PrefixLength(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  size_t lead = maxBytes;
  while (lead > 0 && maxBytes - lead < 3 && IsContinuation(static_cast<unsigned char>(text[lead])))
    --lead;
  size_t length = Utf8SequenceLength(static_cast<unsigned char>(text[lead]));
  if (lead == maxBytes || length == 0 || lead + length <= maxBytes || lead + length > text.size())
    return maxBytes;
  for (size_t i = lead + 1; i < lead + length; ++i) {
    if (!IsContinuation(static_cast<unsigned char>(text[i]))) return maxBytes;
  }
  return lead;
}

}  // namespace kestrum
