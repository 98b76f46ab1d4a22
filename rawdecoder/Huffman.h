#pragma once
// Huffman trees in the context's node pool: JPEG DHT style builder, difference decoder and
// the 13-code tree some makers store in the file.
#include "rawdecoder/rawd_context.h"

void rawd_reset_huffman(rawd_context* ctx);
// Builds one tree at free_node from 16 counts followed by the symbols; returns the byte past
// the symbols used. A pool overflow prints "<name>: decoder table overflow" and throws
// rawd_failure(2). The caller guarantees 16 + (sum of counts) readable bytes at table.
const unsigned char* rawd_build_huffman(rawd_context* ctx, const unsigned char* table, int depth);
int rawd_decode_diff(rawd_context* ctx, const rawd_huff_node* root);
void rawd_pentax_tree(rawd_context* ctx);
