#pragma once
// Processing steps of the camera raw decoder, in the order a caller runs them after a loader
// has filled the context's image: raw corrections, colour scaling (with optional wavelet
// denoising), pre-interpolation, demosaicing, median passes and highlight treatment.
#include "rawdecoder/rawd_context.h"

// Raw corrections (one raw sample per pixel, before colour scaling)
void rawd_fill_zero_pixels(rawd_context* ctx);
void rawd_fix_listed_dead_pixels(rawd_context* ctx, const char* path);
void subtract(rawd_context* ctx, const char* path);

// Wavelet denoising in the square-root domain
void rawd_hat_transform(float* out, const float* base, int step, int size, int spread);
void wavelet_denoise(rawd_context* ctx);

// White balance, scaling and preparation of the filter pattern
void scale_colors(rawd_context* ctx);
void pre_interpolate(rawd_context* ctx);
void rawd_camera_xyz_coefficients(rawd_context* ctx, const double camera_xyz[][3]);
void rawd_pseudoinverse(const double (*in)[3], double (*out)[3], int rows);

// Demosaicing
void rawd_border_fill(rawd_context* ctx, int border);
void rawd_bilinear_demosaic(rawd_context* ctx);
void vng_interpolate(rawd_context* ctx);
void rawd_ppg_demosaic(rawd_context* ctx);
void ahd_interpolate(rawd_context* ctx);

// After demosaicing
void rawd_colour_difference_median(rawd_context* ctx);
void rawd_highlight_blending(rawd_context* ctx);
void recover_highlights(rawd_context* ctx);
