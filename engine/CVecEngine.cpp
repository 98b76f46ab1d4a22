#include "engine/CVecEngine.h"

#include <cstdlib>

#include "engine/ChainDirections.h"
#include "engine/StatsText.h"

double AzimutBase = 15.0;

CVecEngine::CVecEngine()
{
    // A fresh record already holds the engine's defaults: everything off or empty
    // except smoothing on with tolerance 1.2.
    m_progress.Clear();
    BuildThinningTable();
}

CVecEngine::~CVecEngine() { Clear(); }

void CVecEngine::Clear()
{
    m_cells.reset();
    std::vector<int>().swap(m_labels);
    m_rows = 0;
    m_cols = 0;
    m_starts.clear();
    m_chains.clear();
    m_contours.clear();
    m_arcs.clear();
    m_layer = 0;
    m_lastReported = -1.0;
}

void CVecEngine::SetOffsets()
{
    const CellIndex c = m_cols;
    const CellIndex offsets[8] = {-c - 1, -1, c - 1, c, c + 1, 1, 1 - c, -c};
    for (int k = 0; k < 8; ++k)
        m_offsets[k] = offsets[k];
}

void CVecEngine::BuildThinningTable()
{
    // A walked cell is kept when removing it could disconnect or shorten the ink:
    // at most one ink neighbour (a line end), neighbours falling into several
    // separate groups around the ring (a bridge), or the plus shape whose four edge
    // neighbours would otherwise all be peeled at once.
    for (int code = 0; code < 256; ++code)
    {
        int members[8];
        int n = 0;
        for (int k = 0; k < 8; ++k)
            if (code & (1 << k))
                members[n++] = k;
        bool keep = n <= 1 || code == 170;
        if (!keep)
        {
            // Count the groups of touching neighbours by flooding from the first one.
            int group[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            int stack[8];
            int top = 0;
            group[0] = 1;
            stack[top++] = 0;
            while (top > 0)
            {
                const int a = members[stack[--top]];
                for (int j = 0; j < n; ++j)
                {
                    if (group[j])
                        continue;
                    const int b = members[j];
                    const int dx = g_Directions.step[a][0] - g_Directions.step[b][0];
                    const int dy = g_Directions.step[a][1] - g_Directions.step[b][1];
                    if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1)
                    {
                        group[j] = 1;
                        stack[top++] = j;
                    }
                }
            }
            for (int j = 0; j < n; ++j)
                if (!group[j])
                    keep = true;
        }
        m_thinTable[code] = keep ? 3 : 2;
    }
}

void CVecEngine::ReportFraction(double fraction)
{
    if (m_progress.StepCount() == 0)
        return;
    // One report per hundredth of the stage is as fine as a percentage can show.
    if (m_lastReported >= 0.0 && fraction >= m_lastReported && fraction - m_lastReported < 0.01)
        return;
    m_lastReported = fraction;
    m_progress.ReportStepValue(fraction);
}

std::string CVecEngine::RasterStatsText() const
{
    return FormatRasterStatsText(m_cols - 2, m_rows - 2, m_progress);
}

std::string CVecEngine::ChainStatsText() const
{
    std::vector<ChainStatsSample> samples;
    samples.reserve(m_chains.size());
    for (const CChainCont& c : m_chains)
    {
        ChainStatsSample s;
        s.codes = static_cast<int>(c.codes.size());
        s.widthSum = c.widthSum;
        samples.push_back(s);
    }
    return FormatChainStatsText(samples);
}
