/*
 * Turns command-line arguments into the context's opt_ settings. rawd_read_options hands argv to
 * ParseOptions, which walks the leading arguments that begin with '-' or '+'. For letters listed
 * in kNumericLetters it first checks that they are followed by as many digit-led arguments as
 * kNumericCounts gives. ApplyOption then stores the values and reports how many arguments it took.
 * ArgList reads any index past the end as an empty string, so the option code can look ahead
 * without bounds checks, and arg_index receives the index of the first argument that is not an
 * option.
 */
#include "rawdecoder/rawd_context.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Letters that take numeric arguments, and how many each takes.
const char kNumericLetters[] = "nbrkStqmHACg";
// Matched by position with kNumericLetters: 'r' is third, so it needs four arguments, while 'C'
// and 'g' need two.
const char kNumericCounts[] = "114111111422";

class ArgList {
 public:
  ArgList(int argc, char** argv) : argc_(argc), argv_(argv) {}
  // Past the end every argument reads as the empty end marker.
  const char* At(int i) const { return (i >= 0 && i < argc_ && argv_[i]) ? argv_[i] : ""; }
  int Count() const { return argc_; }

 private:
  int argc_;
  char** argv_;
};

// The cast keeps isdigit defined for bytes above 127; an empty argument gives false.
bool StartsWithDigit(const char* s) { return std::isdigit(static_cast<unsigned char>(s[0])) != 0; }

// Applies one option letter; `arg` is the index of its first argument. Returns the number
// of arguments consumed, or -1 on an unknown letter.
int ApplyOption(rawd_context* ctx, char letter, char sign, const ArgList& args, int arg) {
  const char* a0 = args.At(arg);
  switch (letter) {
    case 'n': ctx->opt_denoise = static_cast<float>(std::atof(a0)); return 1;
    case 'b': ctx->opt_brightness = static_cast<float>(std::atof(a0)); return 1;
    case 'r':
      for (int c = 0; c < 4; ++c) ctx->opt_multipliers[c] = static_cast<float>(std::atof(args.At(arg + c)));
      return 4;
    case 'k': ctx->opt_black = std::atoi(a0); return 1;
    case 'S': ctx->opt_saturation = std::atoi(a0); return 1;
    case 't': ctx->opt_flip = std::atoi(a0); return 1;
    case 'q': ctx->opt_quality = std::atoi(a0); return 1;
    case 'm': ctx->opt_median_passes = std::atoi(a0); return 1;
    case 'H': ctx->opt_highlight = std::atoi(a0); return 1;
    case 'A':
      for (int c = 0; c < 4; ++c)
        ctx->opt_grey_box[c] = static_cast<uint32_t>(std::atoi(args.At(arg + c)));
      ctx->opt_auto_wb = 1;
      return 4;
    case 'a': ctx->opt_auto_wb = 1; return 0;
    case 'C':
      ctx->opt_aberration[0] = 1.0 / std::atof(a0);
      ctx->opt_aberration[2] = 1.0 / std::atof(args.At(arg + 1));
      return 2;
    case 'g':
      ctx->opt_gamma[0] = 1.0 / std::atof(a0);
      ctx->opt_gamma[1] = std::atof(args.At(arg + 1));
      return 2;
    // At the end of argv the path becomes null rather than the empty end marker, yet one argument
    // is still counted as used.
    case 'K': ctx->opt_dark_frame = arg < args.Count() ? a0 : nullptr; return 1;
    case 'P': ctx->opt_dead_pixels = arg < args.Count() ? a0 : nullptr; return 1;
    case 'M': ctx->opt_camera_matrix = sign == '+' ? 1 : 0; return 0;
    case 'o':
      // Only a single digit counts as the colour-space argument: "-o 1" stores 1. Anything else is
      // left unconsumed, and unless it starts with '-' or '+' it ends the option run.
      if (StartsWithDigit(a0) && a0[1] == '\0') {
        ctx->opt_colour_space = a0[0] - '0';
        return 1;
      }
      return 0;
    case 's':
      // 's' has no numeric check, so "all" passes: atoi gives 0 and opt_all_shots is set, while
      // "-2" gives shot 2.
      ctx->opt_shot = std::abs(std::atoi(a0));
      ctx->opt_all_shots = std::strcmp(a0, "all") == 0 ? 1 : 0;
      return 1;
    case '4': ctx->opt_output_bits = 16; return 0;
    case 'T': ctx->opt_tiff = 1; return 0;
    case 'W': ctx->opt_no_auto_bright = 1; return 0;
    case 'c': ctx->opt_to_stdout = 1; return 0;
    case 'e': ctx->opt_thumbnail = 1; return 0;
    case 'i': ctx->opt_identify = 1; return 0;
    case 'v': ctx->opt_verbose = 1; return 0;
    case 'w': ctx->opt_camera_wb = 1; return 0;
    case 'z': ctx->opt_set_file_time = 1; return 0;
    case 'h': ctx->opt_half_size = 1; ctx->opt_four_colour = 1; return 0;
    case 'f': ctx->opt_four_colour = 1; return 0;
    case 'd': ctx->opt_document = 1; ctx->opt_fuji_rotate = 0; return 0;
    case 'D': ctx->opt_document = 2; ctx->opt_fuji_rotate = 0; return 0;
    case 'j': ctx->opt_fuji_rotate = 0; return 0;
    default: return -1;
  }
}

int ParseOptions(rawd_context* ctx, const ArgList& args, int* arg_index) {
  int arg = 1;
  while (arg < args.Count() && (args.At(arg)[0] == '-' || args.At(arg)[0] == '+')) {
    const char sign = args.At(arg)[0];
    const char letter = args.At(arg)[1];
    ++arg;
    // strchr would find the table's terminator for a bare "-", so an empty letter skips the check
    // and falls through to the unknown-option error.
    const char* numeric = letter ? std::strchr(kNumericLetters, letter) : nullptr;
    if (numeric) {
      const int needed = kNumericCounts[numeric - kNumericLetters] - '0';
      for (int i = 0; i < needed; ++i) {
        if (!StartsWithDigit(args.At(arg + i))) {
          std::fprintf(stderr, "Non-numeric argument to \"-%c\"\n", letter);
          return 1;
        }
      }
    }
    const int used = ApplyOption(ctx, letter, sign, args, arg);
    if (used < 0) {
      std::fprintf(stderr, "Unknown option \"-%c\".\n", letter);
      return 1;
    }
    arg += used;
  }
  // A path or value option at the very end consumed the end marker: stop at the end.
  *arg_index = arg < args.Count() ? arg : args.Count();
  return 0;
}
}  // namespace

int rawd_read_options(rawd_context* ctx, int argc, char** argv, int* arg_index) {
  if (argv && arg_index && argc > 0) {
    if (ParseOptions(ctx, ArgList(argc, argv), arg_index) != 0) return 1;
  }
  // A negative opt_camera_matrix, which -M and +M never leave, follows opt_camera_wb; this step
  // runs even when no arguments were parsed.
  if (ctx->opt_camera_matrix < 0) ctx->opt_camera_matrix = ctx->opt_camera_wb;
  return 0;
}
