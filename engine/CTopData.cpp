/*
 * Keeps up to six (rib, end) entries in two parallel arrays, with ribCount as the fill mark.
 * Adding appends at the end, and removing shifts the remaining entries down so that their order is
 * kept.
 */
#include "engine/CTopData.h"

bool CTopData::AddRib(CRibData* rib, int end)
{
    if (ribCount >= MaxRibs)
        return false;
    ribs[ribCount] = rib;
    ends[ribCount] = static_cast<BYTE>(end ? 1 : 0);
    ++ribCount;
    return true;
}

void CTopData::RemoveRib(const CRibData* rib)
{
    // Compaction happens in place. Entries before the first match are copied onto themselves.
    int kept = 0;
    for (int i = 0; i < ribCount; ++i)
    {
        if (ribs[i] == rib)
            continue;
        ribs[kept] = ribs[i];
        ends[kept] = ends[i];
        ++kept;
    }
    // The freed slots past the new count are nulled so that no stale rib pointer is left there.
    // Their end bytes are not cleared.
    for (int i = kept; i < ribCount; ++i)
        ribs[i] = nullptr;
    ribCount = static_cast<BYTE>(kept);
}

void CTopData::RemoveRibEnd(const CRibData* rib, int end)
{
    const BYTE e = static_cast<BYTE>(end ? 1 : 0);
    int kept = 0;
    for (int i = 0; i < ribCount; ++i)
    {
        // A loop rib has two entries at one top, one per end. This removes only the entry for the
        // end that matches.
        if (ribs[i] == rib && ends[i] == e)
            continue;
        ribs[kept] = ribs[i];
        ends[kept] = ends[i];
        ++kept;
    }
    for (int i = kept; i < ribCount; ++i)
        ribs[i] = nullptr;
    ribCount = static_cast<BYTE>(kept);
}

int CTopData::FindEntry(const CRibData* rib, int end) const
{
    const BYTE e = static_cast<BYTE>(end ? 1 : 0);
    for (int i = 0; i < ribCount; ++i)
        if (ribs[i] == rib && ends[i] == e)
            return i;
    return -1;
}

bool CTopData::HasRib(const CRibData* rib) const
{
    for (int i = 0; i < ribCount; ++i)
        if (ribs[i] == rib)
            return true;
    return false;
}
