/*
 * Holds the static camera data the decoder consults: maker names, a table that identifies files by
 * exact byte size with their maker and model, and two sources of colour matrices.
 * rawd_lookup_colour_matrix joins maker and model into one name and takes the first row whose
 * prefix matches. It sets the black and saturation levels where the row gives non-zero values,
 * then hands the scaled matrix to rawd_camera_xyz_coefficients; a name with no row leaves the
 * context untouched. rawd_fixed_colour_matrix instead copies one of four preset sets straight into
 * rgb_from_camera.
 */
#include "rawdecoder/CameraTables.h"

#include "rawdecoder/rawd_processing.h"

#include <cstdio>
#include <cstring>

// Some makers appear twice with different capitalisation, so a case-sensitive comparison can match
// either spelling.
const char* const rawd_maker_names[15] = {"Canon",   "NIKON",   "EPSON",   "KODAK", "Kodak",
                                          "OLYMPUS", "PENTAX",  "MINOLTA", "Minolta", "Konica",
                                          "CASIO",   "Sinar",   "Phase One", "SAMSUNG", "Mamiya"};

// Some sizes appear in more than one row (614400 twice), so a byte size alone does not always
// identify a single row.
const rawd_size_row rawd_file_sizes[] = {
    {62464, "Kodak", "DC20", false},
    {124928, "Kodak", "DC20", false},
    {1652736, "Kodak", "DCS200", false},
    {4159302, "Kodak", "C330", false},
    {4162462, "Kodak", "C330", false},
    {460800, "Kodak", "C603v", false},
    {614400, "Kodak", "C603v", false},
    {6163328, "Kodak", "C603", false},
    {6166488, "Kodak", "C603", false},
    {9116448, "Kodak", "C603y", false},
    {311696, "ST Micro", "STV680 VGA", false},
    {614400, "Kodak", "KAI-0340", false},
    {787456, "Creative", "PC-CAM 600", false},
    {1138688, "Minolta", "RD175", false},
    {3840000, "Foculus", "531C", false},
    {786432, "AVT", "F-080C", false},
    {1447680, "AVT", "F-145C", false},
    {1920000, "AVT", "F-201C", false},
    {5067304, "AVT", "F-510C", false},
    {10134608, "AVT", "F-510C", false},
    {16157136, "AVT", "F-810C", false},
    {1409024, "Sony", "XCD-SX910CR", false},
    {2818048, "Sony", "XCD-SX910CR", false},
    {3884928, "Micron", "2010", false},
    {6624000, "Pixelink", "A782", false},
    {13248000, "Pixelink", "A782", false},
    {6291456, "RoverShot", "3320AF", false},
    {6553440, "Canon", "PowerShot A460", false},
    {6653280, "Canon", "PowerShot A530", false},
    {6573120, "Canon", "PowerShot A610", false},
    {9219600, "Canon", "PowerShot A620", false},
    {10341600, "Canon", "PowerShot A720", false},
    {10383120, "Canon", "PowerShot A630", false},
    {12945240, "Canon", "PowerShot A640", false},
    {15636240, "Canon", "PowerShot A650", false},
    {5298000, "Canon", "PowerShot SD300", false},
    {7710960, "Canon", "PowerShot S3 IS", false},
    {5939200, "OLYMPUS", "C770UZ", false},
    {1581060, "NIKON", "E900", true},
    {2465792, "NIKON", "E950", true},
    {2940928, "NIKON", "E2100", true},
    {4771840, "NIKON", "E990", true},
    {4775936, "NIKON", "E3700", true},
    {5869568, "NIKON", "E4300", true},
    {5865472, "NIKON", "E4500", true},
    {7438336, "NIKON", "E5000", true},
    {8998912, "NIKON", "COOLPIX S6", true},
    {1976352, "CASIO", "QV-2000UX", true},
    {3217760, "CASIO", "QV-3*00EX", true},
    {6218368, "CASIO", "QV-5700", true},
    {6054400, "CASIO", "QV-R41", true},
    {7530816, "CASIO", "QV-R51", true},
    {7684000, "CASIO", "QV-4000", true},
    {4948608, "CASIO", "EX-S100", true},
    {7542528, "CASIO", "EX-Z50", true},
    {7753344, "CASIO", "EX-Z55", true},
    {7426656, "CASIO", "EX-P505", true},
    {9313536, "CASIO", "EX-P600", true},
    {10979200, "CASIO", "EX-P700", true},
    {3178560, "PENTAX", "Optio S", true},
    {4841984, "PENTAX", "Optio S", true},
    {6114240, "PENTAX", "Optio S4", true},
    {10702848, "PENTAX", "Optio 750Z", true},
    {16098048, "SAMSUNG", "S85", true},
    {16215552, "SAMSUNG", "S85", true},
    {12582980, "Sinar", "", false},
    {33292868, "Sinar", "", false},
    {44390468, "Sinar", "", false},
};
// The count is derived from the array itself, so adding a row needs no other change.
const int rawd_file_size_count = static_cast<int>(sizeof rawd_file_sizes / sizeof rawd_file_sizes[0]);

namespace {
struct ColourMatrixRow {
  const char* prefix;
  uint16_t black;       // 0: keep
  uint16_t saturation;  // 0: keep
  // Rows that give nine values describe three colours, and the last three entries are
  // zero-initialised. Example: 4716 becomes 0.4716 after the division by 10000.
  int16_t xyz_to_camera[12];  // times 10000, three per camera colour
};

// Longer names stand before their prefixes: the first match wins. Only cameras whose
// published matrix we carry are listed; others keep the neutral matrix.
const ColourMatrixRow kColourMatrices[] = {
    {"Canon EOS 5D Mark II", 0, 15600, {4716, 603, -830, -7798, 15474, 2480, -1496, 1937, 6651}},
    {"Canon PowerShot Pro70", 34, 0,
     {-4155, 9818, 1529, 3939, -25, 4522, -5521, 9870, 6610, -2238, 10873, 1342}},
    {"SONY DSLR-A900", 254, 8190, {5209, -1072, -397, -8845, 16120, 2919, -1618, 1803, 8654}},
};

// Each set is read as three rows of colour_count entries. Sets written with nine values leave
// entries 9 to 11 zero.
const float kFixedSets[4][12] = {
    {1.4032f, -0.2231f, -0.1016f, -0.5263f, 1.4816f, 0.017f, -0.0112f, 0.0183f, 0.9113f},
    {2.25f, 0.75f, -1.75f, -0.25f, -0.25f, 0.75f, 0.75f, -0.25f, -0.25f, -1.75f, 0.75f, 2.25f},
    {1.893f, -0.418f, -0.476f, -0.495f, 1.773f, -0.278f, -1.017f, -0.655f, 2.672f},
    {-1.936280f, 1.800443f, -1.448486f, 2.584324f, 1.405365f, -0.524955f, -0.289090f, 0.408680f,
     -1.204965f, 1.082304f, 2.941367f, -1.818705f},
};
}  // namespace

void rawd_lookup_colour_matrix(rawd_context* ctx, const char* make, const char* model) {
  char name[160];
  // A null maker or model becomes an empty string, and the two are joined with one space. Names
  // longer than 159 characters are truncated.
  std::snprintf(name, sizeof name, "%s %s", make ? make : "", model ? model : "");
  for (const ColourMatrixRow& row : kColourMatrices) {
    // The comparison covers only the prefix's length, so a row also matches every longer name that
    // begins with it.
    if (std::strncmp(name, row.prefix, std::strlen(row.prefix)) != 0) continue;
    if (row.black) ctx->black_level = row.black;
    if (row.saturation) ctx->saturation_level = row.saturation;
    double camera_xyz[4][3];
    // Example: i = 4 fills camera_xyz[1][1]. A nine-value row leaves the fourth row of the matrix
    // zero.
    for (int i = 0; i < 12; ++i) camera_xyz[i / 3][i % 3] = row.xyz_to_camera[i] / 10000.0;
    rawd_camera_xyz_coefficients(ctx, camera_xyz);
    return;
  }
}

void rawd_fixed_colour_matrix(rawd_context* ctx, int set_index) {
  // Indices outside 0..3 leave the context unchanged.
  if (set_index < 0 || set_index > 3) return;
  // The colour count is clamped to 0..4. Entries are read at i * colours + j. Example: with 4
  // colours, i = 2 and j = 3 read entry 11. With 3 colours, only entries 0 to 8 are used.
  const int colours = ctx->colour_count < 0 ? 0 : ctx->colour_count > 4 ? 4 : ctx->colour_count;
  ctx->raw_colour_only = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < colours; ++j)
      ctx->rgb_from_camera[i][j] = kFixedSets[set_index][i * colours + j];
}
