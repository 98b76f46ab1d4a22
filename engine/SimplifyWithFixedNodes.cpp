/*
 * Forwards tolerance simplification with fixed nodes to the contour's Simplify.
 */
#include "engine/SimplifyWithFixedNodes.h"

#include "geometry/CVecCont.h"

void SimplifyWithFixedNodes(CVecCont& contour, double tolerance, const C2DPointArr* fixed)
{
    contour.Simplify(tolerance, fixed);
}
