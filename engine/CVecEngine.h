#pragma once
// The vectorisation engine: a bordered byte matrix of the raster being traced, the
// run's options and transform, progress, the chain-code records of the current run
// and the result contours and arcs. One thread drives an engine, for one run at a
// time; every entry starts from a cleared engine.
#include <cstdlib>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "engine/CVecOptions.h"
#include "engine/CChainCont.h"
#include "engine/CMatrixCell.h"
#include "engine/CMatrixPos.h"
#include "engine/CProgress.h"
#include "geometry/CGeoTransform.h"
#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"
#include "platform/WinTypes.h"
#include "imagecore/CArray2D.h"

class CxRaster;

// Length in pixels over which graph tracing measures a rib's direction; the
// centreline route sets it from the options before it builds the graph.
extern double AzimutBase;

// Gives the engine matrix's block back the way it was had: a block mapped on its own
// (`mapped` bytes long) to the system, any other to the allocator.
struct EngineCellsDeleter
{
    size_t mapped = 0;
    void operator()(BYTE* p) const;
};

class CVecEngine
{
public:
    CVecEngine();
    ~CVecEngine();
    CVecEngine(const CVecEngine&) = delete;
    CVecEngine& operator=(const CVecEngine&) = delete;

    // Empties the matrix, the chain records and the results; keeps options,
    // transform and progress.
    void Clear();

    // ---- outline route (vectorisation mode 1) ----
    void VectorizeOutline(CxRaster& image, const std::vector<RGBQUAD>& colors, ProgressCallback callback);
    void OutlineRoute(CxRaster& image, ProgressCallback callback);
    void ColorOutlineRoute(CxRaster& image, const std::vector<RGBQUAD>& colors, ProgressCallback callback);

    // ---- centreline route (vectorisation mode 0) ----
    void VectorizeCenterline(CxRaster& image, const std::vector<RGBQUAD>& colors, ProgressCallback callback);
    bool CenterlineRoute(CxRaster& image, bool skeletonOnly, ProgressCallback callback);
    bool ColorCenterlineRoute(CxRaster& image, const std::vector<RGBQUAD>& colors, ProgressCallback callback);
    void VectorizeColorLayer(CxRaster& mask, COLORREF color, std::list<CVecCont>& contours,
                             std::vector<CVecArc>& arcs) const;

    // ---- spot removal; the image is changed in place ----
    bool FilterSpots(CxRaster& image, int maxBlack, int maxWhite, int sizeMode);
    bool FilterSpotsGray(CxRaster& image, int maxSize);

    // ---- raster matrix ----
    // Each fill returns false when the raster cannot be represented (allocation
    // failure, or a size whose cell count does not fit in memory addressing); the
    // matrix is then left empty.
    bool InitMatrix(const CxRaster& image);
    // True when the last InitMatrix found no memory for a picture it could have held:
    // the run that followed traced nothing, and that is not an empty drawing.
    bool MatrixRefused() const { return m_matrixRefused; }
    bool InitMatrixFromColor(const CxRaster& image, RGBQUAD color);
    bool InitMatrixFromGray(const CxRaster& image, int threshold);
    bool InitLabelMatrix(const CxRaster& image);
    // The matrix for thinning, with specks, pinholes, bumps and dents cleaned off.
    bool InitCleanMatrix(const CxRaster& image);
    // The matrix with every outline's two-pixel steps flattened (see
    // RemoveOutlineZigzags). False when the matrix cannot be built or the tracing was
    // stopped. The chain list is left empty.
    bool InitMatrixFromSmoothedOutlines(const CxRaster& image);
    // Flattens, in one pass along a closed outline of this matrix, every one-pixel step
    // out and back over two pixels of a straight run whose pixels just behind the two
    // stepped edges (one further into the ink) are ink; reads the ink bits of the
    // matrix, changes only the chain. Answers the number of steps flattened.
    int RemoveOutlineZigzags(CChainCont& chain) const;
    bool InitLabelMatrixFromArray(const CArray2D<int>& labels);
    // A matrix of (height + 2) x (width + 2) cells, all 0. Used by the fills and by
    // callers that set the cells themselves.
    bool AllocMatrix(int width, int height);

    void GetLayerRaster(CArray2D<BYTE>& raster) const;
    bool KeptToImage(CxRaster& image) const;
    bool InkToImage(CxRaster& image) const;
    bool PeeledToImage(CxRaster& image) const;
    bool LayersToImage(CxRaster& image, int scale) const;
    void DumpMatrix(const char* path, const char* format) const;
    // The thinning result drawn back to a stroke width of n layers (1..30).
    bool ThickLinesToImage(CxRaster& image, int n);

    int NeighbourCode(CellIndex index) const
    {
        const BYTE* c = m_cells.get() + index;
        int code = 0;
        for (int k = 0; k < 8; ++k)
            code |= (c[m_offsets[k]] & 1) << k;
        return code;
    }
    int NeighbourCodeFrom(const CMatrixPos& pos) const
    {
        return NeighbourCode(pos.index) | (1 << ((pos.direction + 4) & 7));
    }
    CIntPoint IndexToPoint(CellIndex index) const
    {
        return CIntPoint(static_cast<int>(index % m_cols) - 1, static_cast<int>(index / m_cols) - 1);
    }
    CellIndex PointToIndex(int x, int y) const
    {
        return (static_cast<CellIndex>(y) + 1) * m_cols + x + 1;
    }
    CellIndex CellCount() const { return static_cast<CellIndex>(m_rows) * m_cols; }
    int Rows() const { return m_rows; }
    int Cols() const { return m_cols; }
    BYTE* Cells() { return m_cells.get(); }
    const BYTE* Cells() const { return m_cells.get(); }
    CellIndex Offset(int direction) const { return m_offsets[direction & 7]; }

    // ---- chain-code outlines ----
    bool DetectOutlines(std::vector<CChainCont>& list, int holeColor, int color, bool skipHoles, int connectivity);
    void TraceOutline(CellIndex start, CChainCont& chain, bool inner, int connectivity);
    // Boundaries between 4-connected regions of unlike label in the label map (see
    // InitLabelMatrix): one chain per boundary loop, region on the left of the walk,
    // colour = the region's label, inner flag for the loops around holes. False when
    // stopped (stop flag, or a progress object without steps), or, for the image form,
    // when the label matrix cannot be built.
    bool DetectRegionOutlines(std::vector<CChainCont>& list);
    bool DetectRegionOutlines(const CxRaster& image, std::vector<CChainCont>& list);
    // Traces the loop through edge `side` (0 toward the previous cell, 1 toward the next
    // row) of a labelled cell.
    void TraceRegionOutline(CellIndex start, int side, CChainCont& chain);
    void FillChain(const CChainCont& chain, int mode);
    void ChainLengthRaster(CArray2D<BYTE>& out) const;
    bool DrawChainLengths(CxRaster& image) const;
    void DumpChains(const char* path) const;

    // ---- layer-peeling thinning ----
    bool ThinFirstLayer();
    // The passes after the first; false when the run was stopped (the engine is then
    // cleared).
    bool ThinRestLayers();
    // Clears ink that no pass reached when the width limit cut the peeling short.
    void WidthLimitCleanup();
    int WalkLayer(const CMatrixPos& start);
    bool FindStart(CMatrixPos& pos) const;
    void AimStart(CMatrixPos& pos) const;
    bool AdvanceStart(CMatrixPos& pos) const;
    double LocalWidth(CellIndex index) const;
    bool SkeletonStep(CMatrixPos& pos);
    int InkDirections(CellIndex index, int* out) const;
    bool IsBackInk(const CMatrixPos& pos) const;
    bool StepToInk(CMatrixPos& pos) const;
    const BYTE* ThinningTable() const { return m_thinTable; }

    // ---- skeleton chains and outline contours ----
    bool SkeletonToChains();
    // inkCells: the matrix the chains were traced in, when it still holds their ink; with
    // it, pixels at most one wide keep their area through the simplification, and the chains
    // must be as the trace gives them (their box and hole flag are relied on).
    void OutlinesToContours(const std::vector<CChainCont>& chains, std::list<CVecCont>& contours,
                            const BYTE* inkCells = nullptr);
    // The two halves of OutlinesToContours: the chains from `from` on into their places in
    // `converted` (as large as the chain list), and then the kept ones, numbered, appended.
    // holesLeftOut: the chains are outer outlines whose holes were not traced.
    void ConvertOutlines(const std::vector<CChainCont>& chains, size_t from, const BYTE* inkCells,
                         std::vector<CVecCont>& converted, bool holesLeftOut = false);
    void CollectContours(const std::vector<CChainCont>& chains, std::vector<CVecCont>& converted,
                         std::list<CVecCont>& contours);

    // ---- region labelling ----
    int LabelClass(const CArray2D<BYTE>& classes, int value, CArray2D<int>& labels);
    int LabelRegions(const CArray2D<BYTE>& classes, int classCount, CArray2D<int>& labels, CProgress* progress);
    // One run of label cells written by region labelling: image row y, columns x0..x1.
    struct CLabelSpan
    {
        int y, x0, x1, value;
    };

    // ---- report texts ----
    std::string RasterStatsText() const;
    std::string ChainStatsText() const;

    // ---- run data; the caller writes options and transform before a run and reads
    //      the results afterwards ----
    CVecOptions m_options;
    CGeoTransform m_transform;
    CProgress m_progress;
    std::vector<CChainCont> m_chains;
    std::vector<CMatrixPos> m_starts;
    std::list<CVecCont> m_contours;
    std::vector<CVecArc> m_arcs;
    int m_layer = 0;
    // DetectOutlines scans a matrix of this many cells or more in bands of rows on all free
    // threads (a page of 4096 x 4096 pixels or more): on a smaller one the scan on one thread
    // takes a few hundredths of a second at most, and the bands, at about twice its work in
    // all, save too little of it to pay for starting the threads.
    CellIndex m_bandedOutlinesFrom = CellIndex{1} << 24;
    // Row bands that region labelling works on at once; 0 lets it pick them from the
    // free threads and the raster's height. The labels are the same for any number.
    int m_labelBands = 0;

    CVecOptions& Options() { return m_options; }
    CGeoTransform& Transform() { return m_transform; }
    CProgress& Progress() { return m_progress; }
    std::vector<CChainCont>& Chains() { return m_chains; }
    std::list<CVecCont>& Contours() { return m_contours; }
    std::vector<CVecArc>& Arcs() { return m_arcs; }
    const int* LabelMap() const { return m_labels.empty() ? nullptr : m_labels.data(); }

private:

    // Sets the fraction of the running stage and tells the callback; calls are thinned
    // out to one per percent-worth of progress so that per-outline reports stay cheap.
    void ReportFraction(double fraction);
    bool Stopped() const { return m_progress.IsStopped(); }
    void BuildThinningTable();
    void SetOffsets();
    // Sizes the cell array for an image (reusing it when the size is unchanged), sets
    // every cell to 0 and sets the offsets.
    bool ReserveCells(int width, int height);
    // DetectOutlines on all threads of the region it starts, the rows cut into `bands`, for a
    // matrix whose edges carry no marks but those of whole boundaries: true when it did the
    // work (`stopped` when the stop flag ended it), false when it found it could not and
    // left the matrix and the list as they were.
    bool DetectOutlinesInBands(std::vector<CChainCont>& list, int holeColor, int color, bool skipHoles,
                               int connectivity, int bands, bool& stopped);
    bool ResetLabelMap();
    // The fills that label the regions of one class inside the box [x0, x1] x [y0, y1]
    // (which must hold every pixel of the class), in the order they are applied: outer
    // outlines with their region numbers from 1, holes with 0. Answers the region count.
    int ClassFillSpans(const CArray2D<BYTE>& classes, int value, int x0, int y0, int x1, int y1,
                       std::vector<CLabelSpan>& spans);
    // LabelRegions one class after the other, each by its outlines, for rasters too
    // large for the labelling by runs; labels must already be sized and zeroed.
    int LabelRegionsClassByClass(const CArray2D<BYTE>& classes, int classCount, CArray2D<int>& labels,
                                 CProgress* progress);
    // Marks a walked cell with a table value and the current layer.
    void MarkCell(BYTE& cell, BYTE value) const;

    std::unique_ptr<BYTE[], EngineCellsDeleter> m_cells;
    int m_rows = 0;
    int m_cols = 0;
    CellIndex m_offsets[8] = {};
    BYTE m_thinTable[256] = {};
    std::vector<int> m_labels;
    double m_lastReported = -1.0;
    bool m_matrixRefused = false;
};
