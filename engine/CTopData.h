#pragma once
// One vertex of the skeleton graph: a point where rib ends meet, holding at most
// six (rib, end) entries in the order they were attached.
#include <list>

#include "platform/WinTypes.h"

class CRibData;

class CTopData
{
public:
    static constexpr int MaxRibs = 6;

    int id = 0;
    CRibData* ribs[MaxRibs] = {};
    BYTE ends[MaxRibs] = {};  // 0: the rib starts here, 1: it ends here
    BYTE ribCount = 0;
    BYTE candidate = 0;       // may still join in the current smart-trace pass
    double x = 0.0;
    double y = 0.0;
    std::list<CTopData>::iterator node;  // own place in the graph's top list
    bool alive = true;

    // Appends (rib, end); false, and nothing changes, when the top is full.
    bool AddRib(CRibData* rib, int end);
    // Drops every entry of the rib, keeping the order of the others.
    void RemoveRib(const CRibData* rib);
    // Drops the entries that match both the rib and the end byte.
    void RemoveRibEnd(const CRibData* rib, int end);
    // Index of the entry (rib, end), or -1.
    int FindEntry(const CRibData* rib, int end) const;
    bool HasRib(const CRibData* rib) const;
    int RibCount() const { return ribCount; }
};
