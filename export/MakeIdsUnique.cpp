#include "export/MakeIdsUnique.h"

#include <algorithm>
#include <climits>
#include <unordered_set>

#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"

namespace
{
// Ids are ints; the largest id in use must not overflow when one is added.
int Above(int id) { return id == INT_MAX ? INT_MAX : id + 1; }
} // namespace

void MakeIdsUnique(std::list<CVecCont>* contours, std::vector<CVecArc>* arcs, int& nextId)
{
    nextId = 1;
    if (contours)
        for (const CVecCont& c : *contours)
            nextId = std::max(nextId, Above(c.id));
    if (arcs)
        for (const CVecArc& a : *arcs)
            nextId = std::max(nextId, Above(a.id));

    std::unordered_set<int> seen;
    auto visit = [&](int& id) {
        if (seen.insert(id).second)
            return;
        id = nextId;
        if (nextId < INT_MAX)
            ++nextId;
    };
    if (contours)
        for (CVecCont& c : *contours)
            visit(c.id);
    if (arcs)
        for (CVecArc& a : *arcs)
            visit(a.id);
}
