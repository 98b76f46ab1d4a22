/* Mirolet: writes MapInfo interchange file pairs (.mif graphics, .mid data) for a host
 * program.
 *
 * A host opens a pair with OpenMidMif, appends objects with the OutMifMid... writers and
 * ends the pair with CloseMidMif, which fills in the bounds of the header. Lines end with
 * CR LF. Every function has C linkage, so a host may link the library or look the
 * functions up by name with dlsym. No function throws and none shows a dialog: open
 * failures go to the report hook (see MiroletSetReportHook). */
#ifndef MIROLET_H
#define MIROLET_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(MIROLET_BUILDING)
#define MIROLET_API __attribute__((visibility("default")))
#else
#define MIROLET_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct sZunDoubleCoord {
  double x;
  double y;
} sZunDoubleCoord;

typedef struct sZunPen {
  int32_t width;
  int32_t pattern;
  int32_t color;
} sZunPen;

typedef struct sZunBrush {
  int32_t pattern;
  int32_t foreColor;
  int32_t backColor;
} sZunBrush;

typedef struct sZunSymb {
  int32_t shape;
  int32_t color;
  int32_t size;
} sZunSymb;

/* Flags of OpenMidMif. */
#define MIROLET_HEIGHT 1 /* declares the third column Height, Decimal (17, 6) */

/* Receives the text and caption of a failure report. Called on the thread of the failing
 * call; it must not call back into the library. */
typedef void (*MiroletReportFn)(const char* caption, const char* text);

/* Creates <dir>/<name>.mid and .mif for path <dir>/<name>[.ext] and writes the header;
 * noCoordSys leaves the coordinate system and bounds out. Returns the handle or NULL (the
 * reason goes to the report hook). May be called from several threads at once. */
MIROLET_API void* OpenMidMif(const char* path, int flags, bool noCoordSys);

/* The object writers append one .mid row (id, pen colour or 0, and in a pair declared with
 * MIROLET_HEIGHT a height, empty when the object has none) and the object's .mif clauses.
 * A null pen, brush, symbol or centre leaves its clause out. They return 0, or -1 when
 * refused (null handle or points, n < 2, radius not positive and finite, a coordinate,
 * angle or height not finite, id outside the 32-bit range of the Number column) or when a
 * write
 * failed; a refused call writes nothing. */
MIROLET_API int OutMifMidPoint(void* handle, long id, sZunDoubleCoord pt, const sZunSymb* symbol);
MIROLET_API int OutMifMidLine(void* handle, long id, sZunDoubleCoord p1, sZunDoubleCoord p2,
                              const sZunPen* pen);
MIROLET_API int OutMifMidPLine(void* handle, long id, long n, const sZunDoubleCoord* pts,
                               const sZunPen* pen, int smooth);
MIROLET_API int OutMifMidPLevel(void* handle, long id, long n, const sZunDoubleCoord* pts,
                                const sZunPen* pen, int smooth, double height);
MIROLET_API int OutMifMidRegion(void* handle, long id, long n, const sZunDoubleCoord* pts,
                                const sZunPen* pen, const sZunBrush* brush,
                                const sZunDoubleCoord* center);
MIROLET_API int OutMifMidArc(void* handle, long id, sZunDoubleCoord corner1,
                             sZunDoubleCoord corner2, double startAngle, double endAngle,
                             const sZunPen* pen);
MIROLET_API int OutMifMidRect(void* handle, long id, sZunDoubleCoord corner1,
                              sZunDoubleCoord corner2, const sZunPen* pen, const sZunBrush* brush);
MIROLET_API int OutMifMidRoundRect(void* handle, long id, sZunDoubleCoord corner1,
                                   sZunDoubleCoord corner2, double radius, const sZunPen* pen,
                                   const sZunBrush* brush);
MIROLET_API int OutMifMidEllipse(void* handle, long id, sZunDoubleCoord corner1,
                                 sZunDoubleCoord corner2, const sZunPen* pen,
                                 const sZunBrush* brush);

/* Writes the bounds into the header, closes both files and frees the handle. Returns 0,
 * or -1 when any write or close of the pair failed since OpenMidMif (or the handle is
 * null). */
MIROLET_API int CloseMidMif(void* handle);

/* Replaces the report hook for the whole process and returns the previous one. NULL
 * restores the default, which prints "caption: text" to standard error. */
MIROLET_API MiroletReportFn MiroletSetReportHook(MiroletReportFn hook);

#ifdef __cplusplus
}
#endif

#endif /* MIROLET_H */
