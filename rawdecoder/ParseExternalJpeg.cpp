// Shot data of cameras that write it into a companion JPEG file next to the raw file.
#include "rawdecoder/ParseSupport.h"
#include "rawdecoder/rawd_parsers.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace {
// The companion's name, or an empty string when the input name has no such sibling.
std::string CompanionName(const char* input) {
  if (!input) return {};
  const char* slash = std::strrchr(input, '/');
  const char* file = slash ? slash + 1 : input;
  const char* ext = std::strrchr(file, '.');
  // Only an eight-character base name with a three-letter extension has a companion.
  // "IMG_1234.CR2" qualifies, but "photo.jpeg" does not.
  if (!ext || std::strlen(ext) != 4 || ext - file != 8) return {};
  std::string name = input;
  const size_t file_at = static_cast<size_t>(file - input);
  const size_t ext_at = static_cast<size_t>(ext - input);
  if (strcasecmp(ext, ".jpg") != 0) {
    // The extension becomes ".JPG" or ".jpg", matching the case of its first letter. A base name
    // starting with a digit also swaps its two halves, so "12345678.RAW" becomes "56781234.JPG".
    name.replace(ext_at, 4, std::isupper(static_cast<unsigned char>(ext[1])) ? ".JPG" : ".jpg");
    if (std::isdigit(static_cast<unsigned char>(file[0]))) {
      const std::string first = name.substr(file_at, 4);
      name.replace(file_at, 4, name.substr(file_at + 4, 4));
      name.replace(file_at + 4, 4, first);
    }
  } else {
    // An input that is already a JPEG points to the next number instead. The trailing digits are
    // counted up with carry: "IMG_0009.jpg" becomes "IMG_0010.jpg", and "99999999.jpg" wraps to
    // "00000000.jpg".
    for (size_t i = ext_at; i-- > file_at;) {
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) break;
      if (name[i] != '9') {
        ++name[i];
        break;
      }
      name[i] = '0';
    }
  }
  // A name that did not change would reopen the input, so it yields no companion.
  return name == input ? std::string() : name;
}
}  // namespace

void parse_external_jpeg(rawd_context* ctx) {
  const std::string name = CompanionName(ctx->input_name);
  if (name.empty()) return;
  FILE* file = std::fopen(name.c_str(), "rb");
  if (file) {
    if (ctx->opt_verbose) std::fprintf(stderr, "Reading metadata from %s ...\n", name.c_str());
    const rawd_io_ops* ops = ctx->io_ops;
    void* stream = ctx->io_stream;
    ctx->io_ops = &rawd_stdio_ops;
    ctx->io_stream = file;
    try {
      rawd_choose_tiff_loader(ctx, 12);
    } catch (...) {
      std::fclose(file);
      ctx->io_ops = ops;
      ctx->io_stream = stream;
      throw;
    }
    // These two fields are reset after the companion has been parsed.
    ctx->thumb_offset = 0;
    ctx->raw_count = 1;
    std::fclose(file);
    ctx->io_ops = ops;
    ctx->io_stream = stream;
  }
  // The message also appears when the companion could not be opened, as long as no timestamp is
  // known.
  if (!ctx->timestamp) std::fprintf(stderr, "Failed to read metadata from %s\n", name.c_str());
}
