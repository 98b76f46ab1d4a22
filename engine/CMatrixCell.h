#pragma once
// One byte of the engine's raster matrix. Bits 0-1 hold the thinning state
// (0 background, 1 ink not yet reached, 2 peeled off, 3 kept as skeleton), bit 2
// the visited mark of skeleton tracing, bits 3-7 the layer number capped at 31.
// Bit 0 alone is the ink test: states 1 and 3 are ink, a peeled cell is not.
// Outline tracing reuses bits 4-7 as "edge already traced" marks, one per side.
#include "platform/WinTypes.h"

struct CMatrixCell
{
    enum : BYTE
    {
        kInk = 0x01,
        kPeeledBit = 0x02,
        kStateMask = 0x03,
        kVisited = 0x04,
        kLayerShift = 3,
        kMaxLayer = 31,
        kEdgeMark = 0x10,  // edge e (0 left, 1 bottom, 2 right, 3 top) has mark 0x10 << e
    };

    static void Clear(BYTE& c) { c = 0; }
    static void SetState1(BYTE& c) { c = static_cast<BYTE>((c & ~kStateMask) | 1); }
    static void SetState3(BYTE& c) { c = static_cast<BYTE>(c | kStateMask); }
    static void ClearBit0(BYTE& c) { c = static_cast<BYTE>(c & ~kInk); }
    static void SetBit0(BYTE& c) { c = static_cast<BYTE>(c | kInk); }
    static void SetBit1(BYTE& c) { c = static_cast<BYTE>(c | kPeeledBit); }
    static void SetBit2(BYTE& c) { c = static_cast<BYTE>(c | kVisited); }

    static int State(BYTE c) { return c & kStateMask; }
    static bool IsBackground(BYTE c) { return (c & kStateMask) == 0; }
    static bool IsState1(BYTE c) { return (c & kStateMask) == 1; }
    static bool IsState2(BYTE c) { return (c & kStateMask) == 2; }
    static bool IsState3(BYTE c) { return (c & kStateMask) == 3; }
    static bool Bit0(BYTE c) { return (c & kInk) != 0; }
    static bool NotBit0(BYTE c) { return (c & kInk) == 0; }
    static bool Bit1(BYTE c) { return (c & kPeeledBit) != 0; }
    static bool Bit2(BYTE c) { return (c & kVisited) != 0; }

    static int Layer(BYTE c) { return c >> kLayerShift; }
    static void SetLayer(BYTE& c, int v)
    {
        if (v > kMaxLayer)
            v = kMaxLayer;
        if (v < 0)
            v = 0;
        c = static_cast<BYTE>((c & 0x07) | (v << kLayerShift));
    }

    static bool HasEdgeMark(BYTE c, int e) { return (c & (kEdgeMark << e)) != 0; }
    static void SetEdgeMark(BYTE& c, int e) { c = static_cast<BYTE>(c | (kEdgeMark << e)); }
};
