// The platform layer is mostly headers; this unit anchors the library so that the
// stand-ins added later (memory status, system colours, INI reader, paths, timing)
// have a home.
#include "platform/WinTypes.h"
