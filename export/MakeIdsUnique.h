#pragma once
// Gives every contour and arc an id that no other object holds: the first holder of an
// id keeps it, every later holder gets a fresh id above the largest one in use.
#include <list>
#include <vector>

class CVecArc;
class CVecCont;

// nextId receives the first id not handed out. Either list may be null.
void MakeIdsUnique(std::list<CVecCont>* contours, std::vector<CVecArc>* arcs, int& nextId);

// True when no two objects share an id: MakeIdsUnique would change nothing. Either list
// may be null.
bool IdsAreUnique(const std::list<CVecCont>* contours, const std::vector<CVecArc>* arcs);
