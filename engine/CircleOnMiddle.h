#pragma once
// A full circle fitted to a closed line lies where the line's vertices put it: between
// vertices that sit on the middle and chords that cut inside it, a few tenths of a pixel
// from the stroke's own middle circle. Fitted to the middles of the stroke instead (the
// chords of the ink across the circle, a pixel apart), it lies on the middle as closely
// as the pixels allow.
class CStrokeCheck;
class CVecArc;

// Moves the full circle, or the circle of an arc, onto the middle of the stroke under
// it: least squares through the middles of the ink runs along its radii (round the
// circle, or along the arc's sweep), measured again round the moved circle until it
// settles. The angles of an arc are left as they are. False, and the circle unchanged,
// when too few of its radii cross a run of the stroke's usual width, or when the middle
// circle lies farther than `reach` from the given one (centre or radius): that is
// another stroke, not this one's middle.
bool FitCircleToMiddle(CVecArc& circle, const CStrokeCheck& ink, double reach);
