#include "export/MakeIdsUnique.h"

#include <algorithm>
#include <climits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"

namespace
{
// Ids are ints; the largest id in use must not overflow when one is added.
int Above(int id) { return id == INT_MAX ? INT_MAX : id + 1; }

// Hands out ids no object holds. Counting up from one above the largest id never meets
// one in use; only when the count has reached the largest int (a drawing already holding
// it) do the free ids below have to be searched for.
class CFreshIds
{
public:
    CFreshIds(int& next, std::unordered_set<int> inUse) : m_next(next), m_inUse(std::move(inUse)) {}

    int Take()
    {
        if (!m_exhausted && m_inUse.insert(m_next).second)
        {
            const int id = m_next;
            if (m_next == INT_MAX)
                m_exhausted = true;
            else
                ++m_next;
            return id;
        }
        m_exhausted = true;
        while (!m_inUse.insert(m_low).second)
            ++m_low;
        return m_low;
    }

private:
    int& m_next;
    std::unordered_set<int> m_inUse;
    bool m_exhausted = false;
    int m_low = 0;
};
} // namespace

bool IdsAreUnique(const std::list<CVecCont>* contours, const std::vector<CVecArc>* arcs)
{
    // A sorted copy of the ids: the lists are walked once, without a hash set's nodes.
    std::vector<int> ids;
    ids.reserve((contours ? contours->size() : 0) + (arcs ? arcs->size() : 0));
    if (contours)
        for (const CVecCont& c : *contours)
            ids.push_back(c.id);
    if (arcs)
        for (const CVecArc& a : *arcs)
            ids.push_back(a.id);
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

void MakeIdsUnique(std::list<CVecCont>* contours, std::vector<CVecArc>* arcs, int& nextId)
{
    nextId = 1;
    if (contours)
        for (const CVecCont& c : *contours)
            nextId = std::max(nextId, Above(c.id));
    if (arcs)
        for (const CVecArc& a : *arcs)
            nextId = std::max(nextId, Above(a.id));
    // A run's drawing holds unique ids: it needs no hash sets.
    if (IdsAreUnique(contours, arcs))
        return;
    std::unordered_set<int> inUse;
    if (contours)
        for (const CVecCont& c : *contours)
            inUse.insert(c.id);
    if (arcs)
        for (const CVecArc& a : *arcs)
            inUse.insert(a.id);

    // The first holder of an id keeps it; only the ids met in the walk count as seen, not
    // the fresh ones handed out.
    std::unordered_set<int> seen;
    CFreshIds fresh(nextId, std::move(inUse));
    auto visit = [&](int& id) {
        if (!seen.insert(id).second)
            id = fresh.Take();
    };
    if (contours)
        for (CVecCont& c : *contours)
            visit(c.id);
    if (arcs)
        for (CVecArc& a : *arcs)
            visit(a.id);
}
