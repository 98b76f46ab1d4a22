/*
 * Converts 16- and 32-bit values between host order and big-endian network order; on a
 * little-endian host each conversion swaps the bytes, otherwise it returns the value unchanged.
 */
#pragma once
// Byte-order helpers standing in for the socket library's htons/ntohl family.
#include <cstdint>

namespace qf {
constexpr bool kHostLittleEndian = (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

inline uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
inline uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }

inline uint16_t HostToNet16(uint16_t v) { return kHostLittleEndian ? Swap16(v) : v; }
inline uint32_t HostToNet32(uint32_t v) { return kHostLittleEndian ? Swap32(v) : v; }
// Swapping bytes is its own inverse, so network-to-host reuses the host-to-network conversion.
inline uint16_t NetToHost16(uint16_t v) { return HostToNet16(v); }
inline uint32_t NetToHost32(uint32_t v) { return HostToNet32(v); }
}  // namespace qf
