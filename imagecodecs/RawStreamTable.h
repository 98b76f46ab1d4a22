#pragma once
// The camera raw decoder reads every byte through a table of stdio-like operations. This
// table runs those operations over a CxFile handed in as the decoder's stream object, so the
// decoder reads disk files and memory blocks alike. The file stays the caller's: close does
// nothing.
#include "rawdecoder/rawd_context.h"

const rawd_io_ops* RawStreamTable();
