#include "engine/CContGraf.h"

#include <cmath>

#include "engine/CChainCont.h"

CContGraf::CContGraf()
{
    // The graph's own defaults differ from a fresh options record only where the
    // route has always relied on them: plain tracing, smoothing at 1.2.
    m_options.PresetName.clear();
    m_options.IsSmartTrace = false;
    m_options.IsSmooth = true;
    m_options.SmoothTolerance = 1.2;
    m_options.IsWidthLimitMode = false;
    m_options.IsBezier = false;
    m_options.IsArcRecognize = false;
    m_options.IsOrtho = false;
    m_options.IsSnapToGrid = false;
    m_options.MinIsoContLen = 0.0;
}

void CContGraf::Clear()
{
    m_candidates.clear();
    m_order.clear();
    m_extra.clear();
    m_dots.clear();
    CGraf<CTopData, CRibData>::Clear();
}

void CContGraf::SetOptions(const CVecOptions& options)
{
    m_options = options;
    AzimutBase = options.AzimutBase;
}

int CContGraf::CountTops(int n) const
{
    if (n < 0)
        return static_cast<int>(m_tops.size());
    int count = 0;
    for (const CTopData& t : m_tops)
        if (t.ribCount == n)
            ++count;
    return count;
}

void CContGraf::AttachEnd(CRibData& rib, int end, CTopData& top)
{
    CTopData* target = &top;
    if (!target->AddRib(&rib, end))
    {
        target = &NewTop(top.x, top.y);
        target->AddRib(&rib, end);
    }
    rib.SetTopAt(end, target);
}

void CContGraf::Reattach(CRibData& rib, CTopData* newStart, CTopData* newEnd)
{
    if (newStart)
    {
        if (rib.startTop)
            rib.startTop->RemoveRibEnd(&rib, 0);
        AttachEnd(rib, 0, *newStart);
    }
    if (newEnd)
    {
        if (rib.endTop)
            rib.endTop->RemoveRibEnd(&rib, 1);
        AttachEnd(rib, 1, *newEnd);
    }
}

void CContGraf::ReverseRib(CRibData& rib)
{
    if (rib.contour)
        rib.contour->Reverse();
    if (rib.chain)
        rib.chain->Reverse();
}

namespace
{
void EmptyChain(CChainCont& chain)
{
    chain.codes.clear();
    chain.widthSum = 0.0;
}
} // namespace

void CContGraf::AppendRib(CRibData& a, CRibData& b)
{
    if (&a == &b)
        return;
    if (a.contour && b.contour)
    {
        a.contour->Append(*b.contour, false);
        b.contour->Reset();
    }
    else if (!a.contour && b.contour)
    {
        // a was never given geometry: it takes b's contour over whole.
        a.contour = b.contour;
        b.contour = nullptr;
    }
    if (a.chain && b.chain)
    {
        a.chain->Append(*b.chain);
        EmptyChain(*b.chain);
    }
    else if (!a.chain && b.chain)
    {
        a.chain = b.chain;
        b.chain = nullptr;
    }
}

void CContGraf::DetachRib(CRibData& rib)
{
    if (rib.startTop)
        rib.startTop->RemoveRib(&rib);
    if (rib.endTop && rib.endTop != rib.startTop)
        rib.endTop->RemoveRib(&rib);
}

void CContGraf::FreeRib(CRibData& rib)
{
    if (rib.contour)
        rib.contour->Reset();
    if (rib.chain)
        EmptyChain(*rib.chain);
    UnlinkRib(rib);
}

void CContGraf::RemoveRib(CRibData& rib)
{
    if (!rib.alive)
        return;
    DetachRib(rib);
    FreeRib(rib);
}

void CContGraf::RemoveTop(CTopData& top)
{
    if (!top.alive)
        return;
    while (top.ribCount > 0)
        RemoveRib(*top.ribs[0]);
    UnlinkTop(top);
}

double CContGraf::RibLength(const CRibData& rib)
{
    return rib.contour ? rib.contour->GetLength() : 0.0;
}

double CContGraf::RibAverageWidth(const CRibData& rib)
{
    return rib.contour ? rib.contour->GetAverageWidth() : 1.0;
}

bool CContGraf::HasGeometry(const CRibData& rib)
{
    return rib.contour && rib.contour->Size() >= 2;
}

double CContGraf::Azimuth(const C2DPoint& a, const C2DPoint& b)
{
    return std::atan2(a.y - b.y, a.x - b.x);
}

double CContGraf::AngleDifference(double a, double b)
{
    // The fold constants are the ones the tracing thresholds were tuned with.
    const double d = std::fabs(a - b);
    return d > 3.14159265359 ? 6.28318530718 - d : d;
}

double CContGraf::SnapValue(double v, double step)
{
    // An infinite step has no node but 0, and its multiples are no numbers (inf * 0):
    // no grid, as a step of 0 is none.
    if (!(step > 0.0) || !std::isfinite(step))
        return v;
    const double q = v >= 0.0 ? v / step + 0.5 : v / step - 0.5;
    // A quotient outside the int range has no grid node to go to; leave the value.
    if (!(q > -2147483648.0 && q < 2147483648.0))
        return v;
    return step * static_cast<int>(q);
}

C2DPoint CContGraf::RibEndPoint(const CRibData& rib, int end)
{
    const CVecCont& c = *rib.contour;
    return end ? c.back() : c.front();
}

int CContGraf::EndAt(const CRibData& rib, const CTopData* top)
{
    if (rib.endTop == top)
        return 1;
    if (rib.startTop == top)
        return 0;
    return -1;
}
