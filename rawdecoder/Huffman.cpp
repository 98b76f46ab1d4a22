/*
 * Builds Huffman trees in the context's fixed node pool and walks them one bit at a time.
 * rawd_reset_huffman clears the pool and points free_node at its start. Each builder then takes
 * nodes in order through TakeNode, which throws once free_node leaves the pool. rawd_decode_diff
 * follows a finished tree from its root to read one signed difference.
 */
#include "rawdecoder/Huffman.h"

#include "rawdecoder/BitReader.h"
#include "rawdecoder/RawReaders.h"

#include <cstdio>
#include <cstring>

namespace {
// Symbols handed out so far by the tree being built (per thread, like the bit reader).
thread_local int t_leaf = 0;

rawd_huff_node* TakeNode(rawd_context* ctx) {
  if (ctx->free_node < ctx->huffman_nodes ||
      ctx->free_node >= ctx->huffman_nodes + RAWD_HUFF_NODES) {
    std::fprintf(stderr, "%s: decoder table overflow\n", ctx->input_name ? ctx->input_name : "");
    throw rawd_failure(2);
  }
  return ctx->free_node++;
}
}  // namespace

void rawd_reset_huffman(rawd_context* ctx) {
  std::memset(static_cast<void*>(ctx->huffman_nodes), 0, sizeof ctx->huffman_nodes);
  ctx->free_node = ctx->huffman_nodes;
}

// table[k] counts codes of length k + 1, and the symbols follow at table[16]. Example with counts
// 0, 2: depth 0 splits and depth 1 splits again. The two depth-2 nodes then take symbols 0 and 1.
// Once t_leaf passes every count, a node stays empty, with no children and leaf 0.
const unsigned char* rawd_build_huffman(rawd_context* ctx, const unsigned char* table, int depth) {
  if (depth == 0) t_leaf = 0;
  rawd_huff_node* node = TakeNode(ctx);
  // Lengths up to `next` hold at least one symbol not yet placed.
  int total = 0, next = 0;
  while (next < 16 && total <= t_leaf) total += table[next++];
  if (total > t_leaf) {
    if (depth < next) {
      // The recursive call's TakeNode returns exactly this free_node, so the child pointer is
      // recorded before the call.
      node->child[0] = ctx->free_node;
      rawd_build_huffman(ctx, table, depth + 1);
      node->child[1] = ctx->free_node;
      rawd_build_huffman(ctx, table, depth + 1);
    } else {
      node->leaf = table[16 + t_leaf++];
    }
  }
  return table + 16 + t_leaf;
}

// Reads one bit per level until it reaches a node without a first child. The leaf holds the bit
// length of the difference.
int rawd_decode_diff(rawd_context* ctx, const rawd_huff_node* root) {
  const rawd_huff_node* node = root;
  while (node->child[0]) {
    node = node->child[rawd_get_bits(ctx, 1)];
    if (!node) {  // a branch a file-made tree left empty
      rawd_report_corrupt_data(ctx);
      return 0;
    }
  }
  const int len = node->leaf;
  if (len == 0) return 0;
  if (len == 16 && (ctx->dng_version == 0 || ctx->dng_version >= 0x01010000)) return -32768;
  if (len > 16) {  // no difference is that long
    rawd_report_corrupt_data(ctx);
    return 0;
  }
  const int v = static_cast<int>(rawd_get_bits(ctx, len));
  // A clear top bit marks a negative value in the JPEG manner. For example, len 3 with bits 010
  // gives 2 - 8 + 1 = -5.
  if ((v & (1 << (len - 1))) == 0) return v - (1 << len) + 1;
  return v;
}

// Reads 13 16-bit codes, then 13 lengths taken from the low nibble of each byte. Each code is
// placed along its top length bits, and its index becomes the leaf. A later code on the same path
// overwrites the earlier leaf.
void rawd_pentax_tree(rawd_context* ctx) {
  enum { kCodes = 13, kCodeBits = 12 };
  uint16_t code[kCodes];
  int length[kCodes];
  rawd_reset_huffman(ctx);
  for (uint16_t& c : code) c = rawd_read16(ctx);
  for (int& l : length) l = ctx->io_ops->getc(ctx->io_stream) & 15;
  rawd_huff_node* root = TakeNode(ctx);
  for (int i = 0; i < kCodes; ++i) {
    if (length[i] > kCodeBits) {  // the code has only 12 bits to follow
      rawd_report_corrupt_data(ctx);
      length[i] = kCodeBits;
    }
    rawd_huff_node* node = root;
    for (int j = 0; j < length[i]; ++j) {
      const int bit = (code[i] >> (kCodeBits - 1 - j)) & 1;
      if (!node->child[bit]) node->child[bit] = TakeNode(ctx);
      node = node->child[bit];
    }
    node->leaf = i;
  }
}
