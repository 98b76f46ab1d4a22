#pragma once
// One edge of the skeleton graph: a skeleton line between two tops, with the
// contour it became in the engine's result list and the chain it was traced from.
#include <list>

class CChainCont;
class CTopData;
class CVecCont;

class CRibData
{
public:
    int id = 0;
    CTopData* startTop = nullptr;  // top at the first point
    CTopData* endTop = nullptr;    // top at the last point; the start top for a loop
    CVecCont* contour = nullptr;   // element of the result list, or none
    CChainCont* chain = nullptr;   // element of the chain list, or none
    std::list<CRibData>::iterator node;  // own place in the graph's rib list
    bool alive = true;             // false once removed from the graph
    double cachedLength = 0.0;     // contour length, valid while a join pass scores

    // The top at one end: 0 the start, 1 the end.
    CTopData* TopAt(int end) const { return end ? endTop : startTop; }
    void SetTopAt(int end, CTopData* top) { (end ? endTop : startTop) = top; }
    // Both ends at one top. Ribs without a top at either end are not loops.
    bool IsClosedLoop() const { return startTop != nullptr && startTop == endTop; }
};
