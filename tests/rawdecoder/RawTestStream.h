/*
 * Serves a byte vector to the decoder through a rawd_io_ops table of static callbacks, each
 * casting the opaque stream pointer back to RawTestStream. RawTestContext places a context in heap
 * storage and binds one such stream to it, so reader functions run on fixed bytes. Only Read,
 * Seek, Tell, Getc and Eof act; Write, Close, Gets and Scanf return 0 or null.
 */
#pragma once
// In-memory stream table for decoder tests.
#include "rawdecoder/rawd_context.h"

#include <algorithm>
#include <cstring>
#include <vector>

struct RawTestStream {
  std::vector<unsigned char> bytes;
  size_t pos = 0;
  // Set by a short Read or by Getc past the end, and cleared by Seek, the way a C stream's end
  // flag behaves.
  bool at_end = false;

  static RawTestStream* Of(void* s) { return static_cast<RawTestStream*>(s); }
  static int Read(void* s, void* buffer, int size, int count) {
    RawTestStream* m = Of(s);
    if (size <= 0 || count <= 0) return 0;
    const size_t want = size_t(size) * size_t(count);
    // After a seek past the end, have is zero rather than an unsigned wrap.
    const size_t have = m->pos < m->bytes.size() ? m->bytes.size() - m->pos : 0;
    const size_t n = std::min(want, have);
    if (n) std::memcpy(buffer, m->bytes.data() + m->pos, n);
    m->pos += n;
    if (n < want) m->at_end = true;
    // Whole items only: with 5 bytes left, size 2 and count 4, it copies 5 bytes, advances pos by
    // 5 and returns 2.
    return static_cast<int>(n / size_t(size));
  }
  static int Write(void*, const void*, int, int) { return 0; }
  static int Seek(void* s, int64_t offset, int origin) {
    RawTestStream* m = Of(s);
    // Origins 0, 1 and 2 measure from the start, the current position and the end. A target past
    // the end is accepted, while a negative one returns -1 and leaves pos alone.
    const int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(m->pos) : int64_t(m->bytes.size());
    if (base + offset < 0) return -1;
    m->pos = size_t(base + offset);
    m->at_end = false;
    return 0;
  }
  static int Close(void*) { return 0; }
  static char* Gets(void*, char*, int) { return nullptr; }
  static int Eof(void* s) { return Of(s)->at_end ? 1 : 0; }
  static int64_t Tell(void* s) { return int64_t(Of(s)->pos); }
  static int Getc(void* s) {
    RawTestStream* m = Of(s);
    if (m->pos >= m->bytes.size()) {
      m->at_end = true;
      return -1;
    }
    return m->bytes[m->pos++];
  }
  static int Scanf(void*, const char*, void*) { return 0; }

  static const rawd_io_ops* Ops() {
    // Entries must follow the field order of rawd_io_ops.
    static const rawd_io_ops ops = {Read, Write, Seek, Close, Gets, Eof, Tell, Getc, Scanf};
    return &ops;
  }
};

// A heap context (the record is large) bound to a memory stream.
struct RawTestContext {
  // The context record lives in this vector's heap block, not inside the object.
  std::vector<unsigned char> storage = std::vector<unsigned char>(sizeof(rawd_context));
  RawTestStream stream;
  rawd_context* ctx = reinterpret_cast<rawd_context*>(storage.data());

  explicit RawTestContext(std::vector<unsigned char> bytes = {}) {
    rawd_init_context(ctx);
    ctx->input_name = "test";
    stream.bytes = std::move(bytes);
    ctx->io_ops = RawTestStream::Ops();
    ctx->io_stream = &stream;
  }
  ~RawTestContext() { rawd_free_context(ctx); }
  // A copy would keep ctx and io_stream pointing into the original's storage and stream.
  RawTestContext(const RawTestContext&) = delete;
  RawTestContext& operator=(const RawTestContext&) = delete;
};
