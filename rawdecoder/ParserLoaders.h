#pragma once
// Loaders and thumbnail writers that the metadata parsers choose by role.
#include "rawdecoder/rawd_context.h"
#include "rawdecoder/rawd_loaders.h"
#include "rawdecoder/rawd_loaders2.h"
#include "rawdecoder/rawd_loaders3.h"
#include "rawdecoder/rawd_output.h"

#include <cstdio>

// The Sinar four-shot loader (SinarFourShotLoader.cpp).
void sinar_4shot_load_raw(rawd_context* ctx);
