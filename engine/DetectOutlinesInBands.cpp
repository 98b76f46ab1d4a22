// Finding the outlines of the ink on several threads, with the same chains in the same order
// as the scan of DetectOutlines finds them one after the other.
//
// That scan traces a boundary from its first edge in scan order that a run's end lies on: the
// left edge of the first cell that starts a run, or the right edge of the first cell that ends
// one, the start before the end in one cell. Every boundary has edges of both kinds, and the
// first of them decides whether it is traced as an outer outline or a hole. Here the threads
// scan bands of rows of a matrix that carries no marks yet. A scan that meets the left edge of
// a run's start that no walk has marked marks it (claims it) and walks the boundary on from it,
// marking each edge it passes as the trace does, until it comes back to its start or reaches a
// left edge another walk claimed first: that is where the other walk started, so the pieces the
// walks leave lie end to end round each boundary, each edge in one of them. The pieces are then
// joined round their boundaries into chains that start at each boundary's first edge, in scan
// order. Every cell is read and marked through atomic operations, since another thread's walk
// may mark an edge of the same cell at the same time.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

#include <omp.h>

#include "engine/CVecEngine.h"
#include "engine/InkRuns.h"
#include "engine/OutlineTraceWalk.h"
#include "engine/ThreadFailure.h"
#include "platform/LargeBlocks.h"

namespace
{
// An edge a run's end lies on, as a number in scan order: 2 c for the left edge of cell c, and
// 2 c + 1 for its right edge.
using EdgeKey = CellIndex;

// The matrix while the threads walk it.
struct SharedCells
{
    BYTE* cells;
    BYTE Cell(CellIndex i) const { return __atomic_load_n(cells + i, __ATOMIC_RELAXED); }
    bool Ink(CellIndex i) const { return (Cell(i) & 1) != 0; }
    // Sets a mark; whether this call set it.
    bool Mark(CellIndex i, BYTE mark) const
    {
        return (__atomic_fetch_or(cells + i, mark, __ATOMIC_RELAXED) & mark) == 0;
    }
};

// Per block of 64 cells, a bit for each cell that starts a run of ink (bit i: cell 64 b + i);
// false when an edge of some cell carries a mark. Read a word at a time on all threads, before
// any thread writes the matrix.
constexpr CellIndex kBlock = 64;
bool FindRunStarts(const BYTE* cells, CellIndex count, std::vector<uint64_t>& starts)
{
    constexpr uint64_t kMarks = 0xF0F0F0F0F0F0F0F0ULL;
    // Gathers the ink bits of a word's eight cells into one byte, cell i at bit i.
    constexpr uint64_t kGather = 0x0102040810204080ULL;
    const CellIndex blocks = (count + kBlock - 1) / kBlock;
    ReserveLargeTable(starts, static_cast<size_t>(blocks));
    starts.resize(static_cast<size_t>(blocks));
    bool marks = false;
#pragma omp parallel for schedule(static) reduction(|| : marks)
    for (CellIndex b = 0; b < blocks; ++b)
    {
        const CellIndex from = b * kBlock, to = std::min(count, from + kBlock);
        uint64_t ink = 0, marked = 0;
        CellIndex i = from;
        for (; i + 8 <= to; i += 8)
        {
            const uint64_t w = ink_runs::LoadWord(cells + i);
            marked |= w & kMarks;
            ink |= (((w & ink_runs::kInkBits) * kGather) >> 56) << (i - from);
        }
        for (; i < to; ++i)
        {
            marked |= cells[i] & 0xF0;
            ink |= static_cast<uint64_t>(cells[i] & 1) << (i - from);
        }
        const uint64_t before = from > 0 ? (cells[from - 1] & 1) : 0;
        starts[static_cast<size_t>(b)] = ink & ~((ink << 1) | before);
        marks = marks || marked != 0;
    }
    return !marks;
}

// The piece of a boundary one walk passed: from its start edge up to (not including) the edge
// `end` where the next piece starts (its own start when it went round alone). Positions are
// relative to the piece's start.
struct Piece
{
    EdgeKey start = 0, end = 0;
    std::vector<BYTE> codes;
    // Its first edge in scan order, the number of codes before it and the position there.
    EdgeKey first = 0;
    size_t firstAt = 0;
    int firstX = 0, firstY = 0;
    // Where the piece ends, and the box of its positions.
    int dx = 0, dy = 0;
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// Walks on from the left edge of cell `start`, which this walk claimed, into `piece`.
void WalkPiece(const SharedCells& cells, const OutlineTraceWalk& walk, CellIndex start, Piece& piece)
{
    static const int kStepX[4] = {0, 1, 0, -1};
    static const int kStepY[4] = {1, 0, -1, 0};
    piece.start = piece.first = 2 * start;
    std::vector<BYTE>& codes = piece.codes;
    int x = 0, y = 0, minX = 0, maxX = 0, minY = 0, maxY = 0;
    CellIndex f = start;
    int h = 0;
    for (;;)
    {
        codes.push_back(static_cast<BYTE>(Dir8(2 * h + 3)));
        x += kStepX[h];
        y += kStepY[h];
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        walk.Step(cells, f, h);
        if (f == start && h == 0)
        {
            piece.end = piece.start;
            break;
        }
        const bool claimed = cells.Mark(f, static_cast<BYTE>(0x10 << h));
        if (h == 0 && !claimed)
        {
            piece.end = 2 * f;
            break;
        }
        if ((h & 1) == 0 && 2 * f + (h >> 1) < piece.first)
        {
            piece.first = 2 * f + (h >> 1);
            piece.firstAt = codes.size();
            piece.firstX = x;
            piece.firstY = y;
        }
    }
    piece.dx = x;
    piece.dy = y;
    piece.minX = minX;
    piece.maxX = maxX;
    piece.minY = minY;
    piece.maxY = maxY;
}

// The chain of the boundary whose pieces are `round` (in their order along it, the first one
// holding the boundary's first edge), as the trace gives it from that edge. The codes of a
// boundary one walk went round alone are taken over, not copied.
void JoinPieces(const std::vector<Piece*>& round, int cols, CChainCont& chain)
{
    const Piece& head = *round.front();
    const EdgeKey first = head.first;
    const CellIndex c = first >> 1;
    const int sx = static_cast<int>(c % cols) - 1, sy = static_cast<int>(c / cols) - 1;
    chain.Reset(sx, sy, c);
    chain.inner = (first & 1) ? 1 : 0;
    std::vector<BYTE>& codes = chain.codes;
    if (round.size() == 1)
    {
        codes.swap(round.front()->codes);
        std::rotate(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(head.firstAt), codes.end());
        chain.minX = head.minX - head.firstX + sx;
        chain.maxX = head.maxX - head.firstX + sx;
        chain.minY = head.minY - head.firstY + sy;
        chain.maxY = head.maxY - head.firstY + sy;
        return;
    }
    size_t total = 0;
    for (Piece* p : round)
        total += p->codes.size();
    codes.reserve(total);
    codes.assign(head.codes.begin() + static_cast<std::ptrdiff_t>(head.firstAt), head.codes.end());
    // Positions relative to the head piece's start.
    int ox = head.dx, oy = head.dy;
    int minX = head.minX, maxX = head.maxX, minY = head.minY, maxY = head.maxY;
    for (size_t i = 1; i < round.size(); ++i)
    {
        const Piece& p = *round[i];
        codes.insert(codes.end(), p.codes.begin(), p.codes.end());
        minX = std::min(minX, ox + p.minX);
        maxX = std::max(maxX, ox + p.maxX);
        minY = std::min(minY, oy + p.minY);
        maxY = std::max(maxY, oy + p.maxY);
        ox += p.dx;
        oy += p.dy;
    }
    codes.insert(codes.end(), head.codes.begin(), head.codes.begin() + static_cast<std::ptrdiff_t>(head.firstAt));
    chain.minX = minX - head.firstX + sx;
    chain.maxX = maxX - head.firstX + sx;
    chain.minY = minY - head.firstY + sy;
    chain.maxY = maxY - head.firstY + sy;
}

} // namespace

bool CVecEngine::DetectOutlinesInBands(std::vector<CChainCont>& list, int holeColor, int color, bool skipHoles,
                                       int connectivity, int bands, bool& stopped)
{
    stopped = false;
    const CellIndex end = static_cast<CellIndex>(m_cols) * (m_rows - 1) - 1;
    const int width = m_cols - 2;
    const int bandRows = (m_rows + bands - 1) / bands;
    const OutlineTraceWalk walk(m_offsets, connectivity);
    std::vector<uint64_t> starts;
    if (!FindRunStarts(m_cells.get(), CellCount(), starts))
        return false;
    const SharedCells cells{m_cells.get()};
    std::vector<std::vector<Piece>> found(static_cast<size_t>(omp_get_max_threads()));
    CThreadFailure failure;
#pragma omp parallel
    {
        std::vector<Piece>& mine = found[static_cast<size_t>(omp_get_thread_num())];
        // A thread takes a band at a time, and its run starts in scan order.
#pragma omp for schedule(dynamic, 1)
        for (int b = 0; b < bands; ++b)
            failure.Run([&] {
                const CellIndex stop = std::min(end, static_cast<CellIndex>(b + 1) * bandRows * m_cols);
                const CellIndex from =
                    std::max(static_cast<CellIndex>(m_cols) + 1, static_cast<CellIndex>(b) * bandRows * m_cols);
                for (CellIndex k = from / kBlock; k * kBlock < stop; ++k)
                    for (uint64_t bits = starts[static_cast<size_t>(k)]; bits != 0; bits &= bits - 1)
                    {
                        const CellIndex p = k * kBlock + __builtin_ctzll(bits);
                        if (p < from || p >= stop || (cells.Cell(p) & 0x10) || !cells.Mark(p, 0x10))
                            continue;
                        mine.emplace_back();
                        WalkPiece(cells, walk, p, mine.back());
                    }
            });
    }
    failure.Rethrow();
    // The pieces by their start edges, and the boundaries they make up, each once, in scan
    // order of their first edges.
    std::vector<Piece*> pieces;
    for (std::vector<Piece>& f : found)
        for (Piece& p : f)
            pieces.push_back(&p);
    std::sort(pieces.begin(), pieces.end(), [](Piece* a, Piece* b) { return a->start < b->start; });
    const auto indexOf = [&](EdgeKey start) {
        return static_cast<size_t>(std::lower_bound(pieces.begin(), pieces.end(), start,
                                                    [](Piece* p, EdgeKey k) { return p->start < k; }) -
                                   pieces.begin());
    };
    std::vector<std::vector<Piece*>> rounds;
    std::vector<bool> joined(pieces.size(), false);
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        if (joined[i])
            continue;
        std::vector<Piece*> round;
        size_t head = 0;
        for (size_t j = i; !joined[j]; j = indexOf(pieces[j]->end))
        {
            joined[j] = true;
            if (round.empty() || pieces[j]->first < round[head]->first)
                head = round.size();
            round.push_back(pieces[j]);
            // Each piece ends where another starts, as the walks claim their edges; were one
            // not to, the marks are taken off again for the scan on one thread.
            const size_t next = indexOf(pieces[j]->end);
            if (next == pieces.size() || pieces[next]->start != pieces[j]->end)
            {
                BYTE* c = m_cells.get();
                std::for_each(c, c + CellCount(), [](BYTE& b) { b = static_cast<BYTE>(b & 0x0F); });
                return false;
            }
        }
        std::rotate(round.begin(), round.begin() + static_cast<std::ptrdiff_t>(head), round.end());
        rounds.push_back(std::move(round));
    }
    std::sort(rounds.begin(), rounds.end(), [](const std::vector<Piece*>& a, const std::vector<Piece*>& b) {
        return a.front()->first < b.front()->first;
    });
    if (Stopped())
    {
        Clear();
        stopped = true;
        return true;
    }
    // A large drawing has hundreds of thousands of outlines: their records are mapped in
    // huge pages up front rather than a fault per small page as they are made.
    std::vector<CChainCont> chains;
    ReserveLargeTable(chains, rounds.size());
    chains.resize(rounds.size());
#pragma omp parallel for schedule(dynamic, 16)
    for (size_t i = 0; i < rounds.size(); ++i)
        failure.Run([&] {
            JoinPieces(rounds[i], m_cols, chains[i]);
            if (chains[i].inner)
                chains[i].NormalizeHoleStart(width);
        });
    failure.Rethrow();
    // The holes' edges are marked all the same, so that no later scan finds them.
    if (skipHoles)
        chains.erase(std::remove_if(chains.begin(), chains.end(), [](const CChainCont& c) { return c.inner != 0; }),
                     chains.end());
    for (CChainCont& chain : chains)
        chain.color = chain.inner ? holeColor : color;
    if (list.empty())
        list.swap(chains);
    else
        list.insert(list.end(), std::make_move_iterator(chains.begin()), std::make_move_iterator(chains.end()));
    return true;
}
