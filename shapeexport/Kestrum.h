/* Kestrum: writes ESRI shape file sets (.shp, .shx, .dbf) for a host program.
 *
 * A host opens a set with OpenShape, appends records with the writers and ends the set
 * with CloseShape, which patches the file lengths, the bounding box and the dBASE
 * header. Every function has C linkage, so a host may link the library or look the
 * functions up by name with dlsym. No function throws and none shows a dialog: open
 * failures go to the report hook (see KestrumSetReportHook). */
#ifndef KESTRUM_H
#define KESTRUM_H

#if defined(KESTRUM_BUILDING)
#define KESTRUM_API __attribute__((visibility("default")))
#else
#define KESTRUM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct structDPOINT {
  double x;
  double y;
} structDPOINT;

/* Flags of OpenShape: optional attribute columns. */
#define KESTRUM_HEIGHT 1     /* HEIGHT, N 17.7 */
#define KESTRUM_COLOR_RGB 2  /* COLOR_RGB, C 6, red green blue in hexadecimal */
#define KESTRUM_LINE_WIDTH 4 /* LINE_WIDTH, N 5.1 */

/* Receives the text and caption of a failure report. Called on the thread of the failing
 * call; it must not call back into the library. */
typedef void (*KestrumReportFn)(const char* caption, const char* text);

/* Creates <dir>/<name>.dbf, .shp and .shx for path <dir>/<name>[.ext] (any extension is
 * dropped). shapeType is stored as given: 3 polyline, 5 polygon. Returns the handle or
 * NULL (the reason goes to the report hook). */
KESTRUM_API void* OpenShape(const char* path, int flags, long shapeType);

/* Appends one single-part record of n points and its attribute row (HEIGHT left unset).
 * Returns 0, or -1 when refused (null handle or points, n < 1, set full, a coordinate or the
 * width/height not finite: nothing is written) or when a write
 * failed. rgb is 0x00BBGGRR. */
KESTRUM_API int WriteContur(void* handle, const structDPOINT* pts, long n, double width, int rgb);

/* As WriteContur with a height instead of a line width (LINE_WIDTH left unset). */
KESTRUM_API int WriteLevel(void* handle, const structDPOINT* pts, long n, double height, int rgb);

/* Appends the elliptic arc inside the box of corner1 and corner2 from startAngle to
 * endAngle (radians, +x towards +y) as a polyline whose chords stay within tolerance.
 * Angles more than a turn apart are taken modulo a turn. Returns -1 when tolerance, radius,
 * angles or handle are unusable, or when the tolerance would need more than 65,536 chords;
 * nothing is written then. */
KESTRUM_API int WriteArc(void* handle, structDPOINT corner1, structDPOINT corner2,
                         double startAngle, double endAngle, double tolerance, int width);

/* Appends the whole ellipse inside the box as a closed ring. Returns as WriteArc. */
KESTRUM_API int WriteEllipse(void* handle, structDPOINT corner1, structDPOINT corner2,
                             double tolerance, int width);

/* Appends a one-point record with its row (LENGTH 0, NUMPOINTS 1, other columns unset); a
 * point with a non-finite coordinate is not written. */
KESTRUM_API void WritePoint(void* handle, structDPOINT pt);

/* Completes and closes the set and frees the handle. Returns 0, or -1 when any write,
 * seek or close of the set failed since OpenShape (or the handle is null). */
KESTRUM_API int CloseShape(void* handle);

/* Replaces the report hook for the whole process and returns the previous one. NULL
 * restores the default, which prints "caption: text" to standard error. */
KESTRUM_API KestrumReportFn KestrumSetReportHook(KestrumReportFn hook);

#ifdef __cplusplus
}
#endif

#endif /* KESTRUM_H */
