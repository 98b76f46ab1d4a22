/*
 * Assembles small TIFF files byte by byte for metadata tests. ByteWriter appends 8, 16 and 32-bit
 * values in the chosen byte order and can overwrite a 32-bit value in place. TiffBuilder writes an
 * 8-byte header pointing at offset 8, gathers entries made by its typed helpers into directories,
 * and Build lays those out in order. Values of four bytes or fewer sit in the entry; longer ones
 * follow the directory's next-directory field, and their offsets are patched in once known.
 * Chained directories are linked through those next fields, and Link entries get another
 * directory's offset after all directories are placed. Build must therefore follow every
 * AddDirectory, and DirectoryOffset is meaningful only after Build.
 */
#pragma once
// Builders of small camera-file structures for the metadata parser tests: TIFF directories
// in either byte order and CIFF heaps.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class ByteWriter {
 public:
  explicit ByteWriter(bool little) : little_(little) {}
  std::vector<unsigned char>& bytes() { return b_; }
  size_t size() const { return b_.size(); }
  void u8(unsigned v) { b_.push_back(static_cast<unsigned char>(v)); }
  void u16(unsigned v) {
    if (little_) { u8(v & 0xFF); u8(v >> 8 & 0xFF); }
    else { u8(v >> 8 & 0xFF); u8(v & 0xFF); }
  }
  void u32(uint32_t v) {
    if (little_) { u16(v & 0xFFFF); u16(v >> 16); }
    else { u16(v >> 16); u16(v & 0xFFFF); }
  }
  // Ascii counts s.size() + 1, so it relies on the trailing NUL written here.
  void text(const std::string& s, bool nul = true) {
    b_.insert(b_.end(), s.begin(), s.end());
    if (nul) u8(0);
  }
  // Overwrites 4 existing bytes at `at` in the writer's byte order; the caller must have written
  // them already.
  void patch32(size_t at, uint32_t v) {
    ByteWriter w(little_);
    w.u32(v);
    std::memcpy(&b_[at], w.b_.data(), 4);
  }
  // Only grows the buffer, filling with zeros.
  void pad_to(size_t n) { if (b_.size() < n) b_.resize(n, 0); }
  bool little() const { return little_; }

 private:
  bool little_;
  std::vector<unsigned char> b_;
};

// One directory entry; data holds the value bytes already in the file's byte order.
struct TiffEntry {
  unsigned tag, type;
  uint32_t count;
  std::vector<unsigned char> data;
  int link = -1;  // >= 0: the value is the offset of directory number `link` (patched later)
};

class TiffBuilder {
 public:
  // The first directory offset is 8 because Build places the first directory straight after this
  // header.
  explicit TiffBuilder(bool little) : w_(little) {
    w_.text(little ? "II" : "MM", false);
    w_.u16(42);
    w_.u32(8);
  }
  bool little() const { return w_.little(); }

  // TIFF types used: 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL.
  TiffEntry Short(unsigned tag, unsigned v) { return Make(tag, 3, 1, [&](ByteWriter& b) { b.u16(v); }); }
  TiffEntry Shorts(unsigned tag, std::vector<unsigned> v) {
    return Make(tag, 3, static_cast<uint32_t>(v.size()), [&](ByteWriter& b) { for (unsigned x : v) b.u16(x); });
  }
  TiffEntry Long(unsigned tag, uint32_t v) { return Make(tag, 4, 1, [&](ByteWriter& b) { b.u32(v); }); }
  TiffEntry Ascii(unsigned tag, const std::string& s) {
    return Make(tag, 2, static_cast<uint32_t>(s.size() + 1), [&](ByteWriter& b) { b.text(s); });
  }
  // nd holds numerator/denominator pairs, so the count is half its length.
  TiffEntry Rationals(unsigned tag, std::vector<uint32_t> nd) {
    return Make(tag, 5, static_cast<uint32_t>(nd.size() / 2), [&](ByteWriter& b) { for (uint32_t x : nd) b.u32(x); });
  }
  TiffEntry Bytes(unsigned tag, unsigned type, std::vector<unsigned char> v) {
    return Make(tag, type, static_cast<uint32_t>(v.size()), [&](ByteWriter& b) { for (auto x : v) b.u8(x); });
  }
  TiffEntry Link(unsigned tag, int directory) {
    // The value 0 is a placeholder that Build replaces with the linked directory's offset.
    TiffEntry e = Long(tag, 0);
    e.link = directory;
    return e;
  }

  // Adds a directory; chained directories follow each other through their next links.
  int AddDirectory(std::vector<TiffEntry> entries, bool chained) {
    dirs_.push_back({std::move(entries), chained});
    // The returned index is what Link and DirectoryOffset take.
    return static_cast<int>(dirs_.size() - 1);
  }

  // Lays the directories out, then appends `tail` bytes of image data; returns the file.
  std::vector<unsigned char> Build() {
    std::vector<size_t> at(dirs_.size());
    std::vector<std::vector<size_t>> link_fields(dirs_.size());
    int previous_chained = -1;
    std::vector<size_t> next_field(dirs_.size(), 0);
    for (size_t d = 0; d < dirs_.size(); ++d) {
      at[d] = w_.size();
      auto& entries = dirs_[d].entries;
      w_.u16(static_cast<unsigned>(entries.size()));
      std::vector<std::pair<size_t, const TiffEntry*>> outside;
      for (const TiffEntry& e : entries) {
        w_.u16(e.tag);
        w_.u16(e.type);
        w_.u32(e.count);
        // Position of the entry's 4-byte value field, needed for later patching.
        const size_t value = w_.size();
        if (e.link >= 0) link_fields[d].push_back(value);
        if (e.data.size() <= 4) {
          w_.bytes().insert(w_.bytes().end(), e.data.begin(), e.data.end());
          // Short values are zero-padded to fill the 4-byte field.
          w_.pad_to(value + 4);
        } else {
          // Placeholder for the offset of data written after the directory.
          w_.u32(0);
          outside.push_back({value, &e});
        }
      }
      // Remembered so a later chained directory can patch it; left at 0 it ends the chain.
      next_field[d] = w_.size();
      w_.u32(0);
      for (auto& o : outside) {
        // Out-of-line data starts right after this directory's next field, in entry order.
        w_.patch32(o.first, static_cast<uint32_t>(w_.size()));
        w_.bytes().insert(w_.bytes().end(), o.second->data.begin(), o.second->data.end());
        // Each value is padded to an even offset.
        if (w_.size() & 1) w_.u8(0);
      }
      if (dirs_[d].chained) {
        // Only chained directories are linked; the rest are reachable only through Link entries.
        if (previous_chained >= 0) w_.patch32(next_field[previous_chained], static_cast<uint32_t>(at[d]));
        previous_chained = static_cast<int>(d);
      }
    }
    for (size_t d = 0; d < dirs_.size(); ++d) {
      size_t k = 0;
      for (const TiffEntry& e : dirs_[d].entries)
        if (e.link >= 0) w_.patch32(link_fields[d][k++], static_cast<uint32_t>(at[e.link]));
    }
    offsets_ = at;
    return w_.bytes();
  }
  size_t DirectoryOffset(int d) const { return offsets_[d]; }

 private:
  template <class F>
  TiffEntry Make(unsigned tag, unsigned type, uint32_t count, F fill) {
    ByteWriter b(w_.little());
    fill(b);
    // The value bytes come out in the file's byte order, ready to copy into the entry.
    return {tag, type, count, b.bytes(), -1};
  }
  struct Dir {
    std::vector<TiffEntry> entries;
    bool chained;
  };
  ByteWriter w_;
  std::vector<Dir> dirs_;
  std::vector<size_t> offsets_;
};
