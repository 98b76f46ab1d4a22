#pragma once
// The geometry half of a rib on its own: the contour and the chain a line was traced
// into, without any place in a graph. Lines handled outside the graph are reversed,
// joined and emptied exactly as ribs are.
#include "engine/CChainCont.h"
#include "geometry/CVecCont.h"

class CRibGeometry
{
public:
    CVecCont* contour = nullptr;
    CChainCont* chain = nullptr;

    // Reverses the points of the contour and the moves of the chain.
    void Reverse()
    {
        if (contour)
            contour->Reverse();
        if (chain)
            chain->Reverse();
    }

    // Appends other's contour and chain to these and empties other's.
    void Append(CRibGeometry& other)
    {
        if (&other == this)
            return;
        if (contour && other.contour)
        {
            contour->Append(*other.contour, false);
            other.contour->Reset();
        }
        if (chain && other.chain)
        {
            chain->Append(*other.chain);
            other.chain->codes.clear();
            other.chain->widthSum = 0.0;
        }
    }

    // Leaves the contour without points and the chain without moves or width.
    void Empty()
    {
        if (contour)
            contour->Reset();
        if (chain)
        {
            chain->codes.clear();
            chain->widthSum = 0.0;
        }
    }
};
