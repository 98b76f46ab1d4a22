/*
 * Drives rawd_read_options, which fills a context's opt_ fields from a command line, through
 * Parse. Parse prepends a program name, hides stderr and returns the result together with the
 * index of the first argument that is not an option. A successful parse also settles
 * opt_camera_matrix, which stays -1 after a failure.
 */
#include "tests/rawdecoder/RawTestStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
struct Parsed {
  int result;
  int index;
};

// args is taken by value so its strings can be handed out as mutable char*; argv points into them
// and is valid only until Parse returns.
Parsed Parse(rawd_context* ctx, std::vector<std::string> args) {
  // With the program name at argv[0], the returned index counts it, which is why "12" in the next
  // test is at 14.
  args.insert(args.begin(), "vuvud");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  int index = -1;
  // Captured so that error messages from failing options do not clutter the test output; the text
  // is discarded.
  testing::internal::CaptureStderr();
  const int r = rawd_read_options(ctx, static_cast<int>(argv.size()), argv.data(), &index);
  testing::internal::GetCapturedStderr();
  return {r, index};
}

TEST(RawOptions, EmptyListSettlesCameraMatrix) {
  RawTestContext t;
  // With argc 0, a null argv and a null index pointer are accepted.
  EXPECT_EQ(rawd_read_options(t.ctx, 0, nullptr, nullptr), 0);
  EXPECT_EQ(t.ctx->opt_camera_matrix, 0);
  RawTestContext u;
  EXPECT_EQ(Parse(u.ctx, {"-w"}).result, 0);
  EXPECT_EQ(u.ctx->opt_camera_matrix, 1);
  RawTestContext v;
  // The later -M undoes the matrix setting made by -w.
  Parse(v.ctx, {"-w", "-M"});
  EXPECT_EQ(v.ctx->opt_camera_matrix, 0);
}

TEST(RawOptions, LettersAndArguments) {
  RawTestContext t;
  const Parsed p = Parse(t.ctx, {"-h", "-A", "1", "2", "3", "4", "-g", "2.222", "4.5", "-C", "1.01",
                                 "0.99", "-o", "12", "file.nef"});
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(p.index, 14);  // "12" is not an option: it is the first file argument
  EXPECT_EQ(t.ctx->opt_half_size, 1);
  EXPECT_EQ(t.ctx->opt_four_colour, 1);
  EXPECT_EQ(t.ctx->opt_auto_wb, 1);
  EXPECT_EQ(t.ctx->opt_grey_box[3], 4u);
  // -g stores the reciprocal of its first value and keeps the second as given; -C stores the
  // reciprocals of both of its values.
  EXPECT_DOUBLE_EQ(t.ctx->opt_gamma[0], 1 / 2.222);
  EXPECT_DOUBLE_EQ(t.ctx->opt_gamma[1], 4.5);
  EXPECT_DOUBLE_EQ(t.ctx->opt_aberration[0], 1 / 1.01);
  EXPECT_DOUBLE_EQ(t.ctx->opt_aberration[2], 1 / 0.99);
  EXPECT_EQ(t.ctx->opt_colour_space, 1);
  RawTestContext u;
  Parse(u.ctx, {"-o", "3", "-D", "-s", "-2"});
  EXPECT_EQ(u.ctx->opt_colour_space, 3);
  EXPECT_EQ(u.ctx->opt_document, 2);
  EXPECT_EQ(u.ctx->opt_fuji_rotate, 0);
  EXPECT_EQ(u.ctx->opt_shot, 2);
  RawTestContext w;
  // "all" as the argument of -s sets opt_all_shots and leaves opt_shot at 0.
  Parse(w.ctx, {"-s", "all"});
  EXPECT_EQ(w.ctx->opt_shot, 0);
  EXPECT_EQ(w.ctx->opt_all_shots, 1);
}

TEST(RawOptions, Failures) {
  RawTestContext t;
  EXPECT_EQ(Parse(t.ctx, {"-r", "1", "2"}).result, 1);  // end of list is not a number
  EXPECT_EQ(t.ctx->opt_camera_matrix, -1);             // not settled after a failure
  RawTestContext u;
  EXPECT_EQ(Parse(u.ctx, {"-x"}).result, 1);
  RawTestContext v;
  EXPECT_EQ(Parse(v.ctx, {"-k", "dark"}).result, 1);
}

TEST(RawOptions, PathOptionAtTheEndStopsThere) {
  RawTestContext t;
  const Parsed p = Parse(t.ctx, {"-v", "-K"});
  EXPECT_EQ(p.result, 0);
  // An index of 3 equals the argument count, so no file argument follows, and the trailing -K sets
  // no dark-frame path.
  EXPECT_EQ(p.index, 3);
  EXPECT_EQ(t.ctx->opt_dark_frame, nullptr);
  EXPECT_EQ(t.ctx->opt_verbose, 1);
}
}  // namespace
