#pragma once
// Constant camera data of the identification: maker names, headerless files known by their
// size, colour matrices and fixed-coefficient matrices.
#include "rawdecoder/rawd_context.h"

#include <cstdint>

struct rawd_size_row {
  uint32_t size;
  const char* make;
  const char* model;
  bool with_jpeg;  // shot data comes from the companion JPEG file
};

extern const char* const rawd_maker_names[15];
extern const rawd_size_row rawd_file_sizes[];
extern const int rawd_file_size_count;

// Looks "<make> <model>" up in the colour-matrix table; the first row whose name is a prefix
// of it sets black, saturation and the camera colour matrix. No match changes nothing.
void rawd_lookup_colour_matrix(rawd_context* ctx, const char* make, const char* model);
// Copies fixed set 0..3 into rgb_from_camera and clears raw_colour_only.
void rawd_fixed_colour_matrix(rawd_context* ctx, int set_index);
// Applies the first per-camera row that matches the identified file (maker, model, raw
// width, camera id or file size): loader, geometry, levels and colour settings.
void rawd_apply_camera_chain(rawd_context* ctx, uint32_t file_size);
