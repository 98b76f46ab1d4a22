#include "rawdecoder/BitReader.h"

#include <cstdint>

namespace {
struct BitReaderState {
  uint32_t buffer = 0;
  int count = 0;      // valid bits at the low end of buffer
  bool stopped = false;  // a marker was met inside stuffed data
};

// One reader per thread: a decode runs on one thread from start to end.
thread_local BitReaderState t_reader;
}  // namespace

unsigned rawd_get_bits(rawd_context* ctx, int n) {
  BitReaderState& r = t_reader;
  if (n == -1) {
    r = BitReaderState();
    return 0;
  }
  if (n == 0 || r.stopped) return 0;
  if (n < 0 || n > 25) {
    rawd_report_corrupt_data(ctx);
    return 0;
  }
  while (r.count < n) {
    int byte = ctx->io_ops->getc(ctx->io_stream);
    if (byte < 0) {
      rawd_report_corrupt_data(ctx);
      byte = 0xFF;
    } else if (ctx->ff_stuffing && byte == 0xFF) {
      // 0xFF 0x00 is a stuffed data byte; 0xFF followed by anything else is a marker, and
      // the entropy-coded data ends there until the next reset.
      if (ctx->io_ops->getc(ctx->io_stream) != 0) {
        r.stopped = true;
        return 0;
      }
    }
    r.buffer = (r.buffer << 8) | static_cast<uint32_t>(byte);
    r.count += 8;
  }
  const unsigned value = (r.buffer << (32 - r.count)) >> (32 - n);
  r.count -= n;
  return value;
}
