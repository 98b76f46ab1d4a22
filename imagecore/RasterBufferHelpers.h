#pragma once
// Tiny function objects that the raster algorithms pass to sorts and lookups beside CArray2D.
#include <cstdint>

// Strict ordering of two unsigned values, for sorting label and colour keys.
inline bool LessUnsigned(uint32_t a, uint32_t b) { return a < b; }

// Identity mapping, the default transform of the buffer copies.
template <typename T>
inline T Identity(T value) {
  return value;
}

// One integer with get, set, clear and equality: a counter or label slot.
class CIntValue {
 public:
  CIntValue() = default;
  explicit CIntValue(int v) : value(v) {}
  int Get() const { return value; }
  void Set(int v) { value = v; }
  void Clear() { value = 0; }
  bool operator==(const CIntValue& other) const { return value == other.value; }
  bool operator!=(const CIntValue& other) const { return value != other.value; }

 private:
  int value = 0;
};
