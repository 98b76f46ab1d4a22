/*
 * Prints a banner, a usage line naming the invoked program, and one line for each option in a
 * fixed table.
 */
#include "rawdecoder/rawd_context.h"

#include <cstdio>

namespace {
// Each string is printed on its own line in table order, and the closing empty string yields a
// final blank line. Arguments appear in angle brackets, or in square brackets for a range or
// choice.
const char* const kUsageLines[] = {
    "-v        Print verbose messages",
    "-c        Write image data to standard output",
    "-e        Extract embedded thumbnail image",
    "-i        Identify files without decoding them",
    "-i -v     Identify files and show metadata",
    "-z        Change file dates to camera timestamp",
    "-w        Use camera white balance, if possible",
    "-a        Average the whole image for white balance",
    "-A <x y w h> Average a grey box for white balance",
    "-r <r g b g> Set custom white balance",
    "+M/-M     Use/don't use an embedded color matrix",
    "-C <r b>  Correct chromatic aberration",
    "-P <file> Fix the dead pixels listed in this file",
    "-K <file> Subtract dark frame (16-bit raw PGM)",
    "-k <num>  Set the darkness level",
    "-S <num>  Set the saturation level",
    "-n <num>  Set threshold for wavelet denoising",
    "-H [0-9]  Highlight mode (0=clip, 1=unclip, 2=blend, 3+=rebuild)",
    "-t [0-7]  Flip image (0=none, 3=180, 5=90CCW, 6=90CW)",
    "-o [0-5]  Output colorspace (raw,sRGB,Adobe,Wide,ProPhoto,XYZ)",
    "-d        Document mode (no color, no interpolation)",
    "-D        Document mode without scaling (totally raw)",
    "-j        Don't stretch or rotate raw pixels",
    "-W        Don't automatically brighten the image",
    "-b <num>  Adjust brightness (default = 1.0)",
    "-g <p ts> Set custom gamma curve (default = 2.222 4.5)",
    "-q [0-3]  Set the interpolation quality",
    "-h        Half-size color image (twice as fast as \"-q 0\")",
    "-f        Interpolate RGGB as four colors",
    "-m <num>  Apply a 3x3 median filter to R-G and B-G",
    "-s [0..N-1] Select one raw image or \"all\" from each file",
    "-4        Write 16-bit linear instead of 8-bit with gamma",
    "-T        Write TIFF instead of PPM",
    "",
};
}  // namespace

void rawd_print_usage_text(int argc, char** argv) {
  // Falls back to a fixed name when argv is absent, argc is zero or argv[0] is null, so the usage
  // line never prints a null pointer.
  const char* program = (argc > 0 && argv && argv[0]) ? argv[0] : "vuvud";
  // The banner has no trailing newline; the leading break of the usage format ends it.
  std::printf("\nRaw photo decoder \"vuvud\" v%s", "8.93");
  std::printf("\nUsage:  %s [OPTION]... [FILE]...\n\n", program);
  for (const char* line : kUsageLines) std::printf("%s\n", line);
}
