#pragma once
// A graph of ribs (edges) and tops (vertices) held in two node lists. Elements never
// move, so ribs and tops refer to each other by pointer. Removed elements go to a
// graveyard list until the owner purges it: a pointer kept across an edit (a join
// candidate, the next element of a walk) never dangles, it only finds `alive` false.
//
// Walks over either list use the cursor members: take the element, advance the cursor,
// then handle the element. Removing the element the cursor stands on advances it, so
// any element may be removed during a walk.
#include <iterator>
#include <list>

template <class TTop, class TRib>
class CGraf
{
public:
    using RibList = std::list<TRib>;
    using TopList = std::list<TTop>;

    CGraf() : m_ribCursor(m_ribs.end()), m_topCursor(m_tops.end()) {}
    virtual ~CGraf() = default;
    CGraf(const CGraf&) = delete;
    CGraf& operator=(const CGraf&) = delete;

    virtual void Clear()
    {
        m_ribs.clear();
        m_tops.clear();
        PurgeRemoved();
        m_ribId = 0;
        m_topId = 0;
        m_ribCursor = m_ribs.end();
        m_topCursor = m_tops.end();
    }

    RibList& Ribs() { return m_ribs; }
    const RibList& Ribs() const { return m_ribs; }
    TopList& Tops() { return m_tops; }
    const TopList& Tops() const { return m_tops; }
    size_t RibCount() const { return m_ribs.size(); }
    size_t TopCount() const { return m_tops.size(); }

    TRib& NewRib()
    {
        m_ribs.emplace_back();
        auto it = std::prev(m_ribs.end());
        it->node = it;
        it->id = m_ribId++;
        return *it;
    }
    TTop& NewTop(double x, double y)
    {
        m_tops.emplace_back();
        auto it = std::prev(m_tops.end());
        it->node = it;
        it->id = m_topId++;
        it->x = x;
        it->y = y;
        return *it;
    }

    // Drops the graveyards; no pointer to a removed element may be used afterwards.
    void PurgeRemoved()
    {
        m_removedRibs.clear();
        m_removedTops.clear();
    }

protected:
    // Unlinks an element into the graveyard (it stays addressable, marked dead).
    void UnlinkRib(TRib& rib)
    {
        if (!rib.alive)
            return;
        if (m_ribCursor == rib.node)
            ++m_ribCursor;
        rib.alive = false;
        m_removedRibs.splice(m_removedRibs.end(), m_ribs, rib.node);
    }
    void UnlinkTop(TTop& top)
    {
        if (!top.alive)
            return;
        if (m_topCursor == top.node)
            ++m_topCursor;
        top.alive = false;
        m_removedTops.splice(m_removedTops.end(), m_tops, top.node);
    }

    // Walk helpers: start, then take elements until null.
    void BeginRibWalk() { m_ribCursor = m_ribs.begin(); }
    TRib* NextRib()
    {
        if (m_ribCursor == m_ribs.end())
            return nullptr;
        TRib* r = &*m_ribCursor;
        ++m_ribCursor;
        return r;
    }
    void BeginTopWalk() { m_topCursor = m_tops.begin(); }
    TTop* NextTop()
    {
        if (m_topCursor == m_tops.end())
            return nullptr;
        TTop* t = &*m_topCursor;
        ++m_topCursor;
        return t;
    }

    RibList m_ribs;
    TopList m_tops;
    RibList m_removedRibs;
    TopList m_removedTops;
    int m_ribId = 0;
    int m_topId = 0;
    typename RibList::iterator m_ribCursor;
    typename TopList::iterator m_topCursor;
};
