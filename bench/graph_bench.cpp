// Throughput of the skeleton graph stages (construction, smart trace, short-rib
// removal) on synthetic skeletons of growing size: a lattice of crossing lines, tick
// marks along every line and dashed lines with small gaps, the mix a large scanned
// map or drawing gives. Prints one line per size; the time per chain should stay flat.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <string>
#include <vector>

#include "engine/CChainCont.h"
#include "engine/CContGraf.h"

namespace
{
CChainCont Chain(int x, int y, int code, int n, double width)
{
    CChainCont c;
    c.Reset(x, y, 0);
    for (int i = 0; i < n; ++i)
        c.AddCode(code);
    c.widthSum = width * (n + 1);
    return c;
}

void MakeSkeleton(int cells, std::vector<CChainCont>& chains)
{
    const int step = 40;
    chains.clear();
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j)
        {
            const int x = i * step, y = j * step;
            // Lattice lines from each crossing, each split by a tick at its middle.
            chains.push_back(Chain(x, y, 5, step / 2, 2.0));
            chains.push_back(Chain(x + step / 2, y, 5, step / 2, 2.0));
            chains.push_back(Chain(x + step / 2, y, 3, 4, 1.0));
            chains.push_back(Chain(x, y, 3, step, 2.0));
            // A dashed diagonal inside the cell: dashes of 8 with gaps of 3.
            for (int k = 0; k + 8 < step - 8; k += 11)
                chains.push_back(Chain(x + 4 + k, y + 4 + k, 4, 8, 1.0));
        }
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}
} // namespace

int main(int argc, char** argv)
{
    const int maxCells = argc > 1 ? std::atoi(argv[1]) : 400;
    std::printf("%10s %12s %10s %10s %10s %14s\n", "chains", "ribs after", "build s", "trace s", "short s", "us per chain");
    for (int cells = 50; cells <= maxCells; cells *= 2)
    {
        std::vector<CChainCont> chains;
        MakeSkeleton(cells, chains);
        std::list<CVecCont> contours;
        CContGraf g;
        CVecOptions o;
        o.IsSmartTrace = true;
        o.MaxGapLen = 5.0;
        o.AzimutBase = 15.0;
        o.BridgeContLen = 2.0;
        o.DeadEndContLen = 2.0;
        o.MinIsoContLen = 3.0;
        g.SetOptions(o);
        const auto t0 = std::chrono::steady_clock::now();
        g.Build(chains, contours);
        const auto t1 = std::chrono::steady_clock::now();
        g.SmartTrace();
        const auto t2 = std::chrono::steady_clock::now();
        g.RemoveShortRibs(o.MinIsoContLen);
        g.JoinThroughTops();
        const auto t3 = std::chrono::steady_clock::now();
        const double total = Seconds(t0, t3);
        std::printf("%10zu %12zu %10.3f %10.3f %10.3f %14.3f\n", chains.size(), g.RibCount(), Seconds(t0, t1),
                    Seconds(t1, t2), Seconds(t2, t3), total * 1e6 / static_cast<double>(chains.size()));
    }
    return 0;
}
