#pragma once
// The vector formats the save dispatcher knows, by the code the save command passes,
// and the results every vector writer and the dispatcher return.

enum SaveFormatCode : int
{
    SaveFormatDxf = 0,
    SaveFormatDxb = 1,
    SaveFormatShp = 2,
    SaveFormatMif = 3,
    SaveFormatWmf = 4,
    SaveFormatEmf = 5,
    SaveFormatNone = 6,
    SaveFormatSvg = 7,
    SaveFormatEps = 8,
    SaveFormatAi = 9,
    SaveFormatIlda = 10,
    SaveFormatHpgl = 11,
    SaveFormatVff = 12
};

enum SaveResult : int
{
    SaveOk = 0,
    SaveFileNotWritten = 4,  // cannot be created, or a write, flush or close failed
    SaveIldaOverflow = 5,    // written, but the ILDA frame was cut at 65535 points
    SaveFormatNotSupported = 6
};

// The extension (without a dot) of a format code, or nullptr for a code that has none.
const char* SaveFormatExtension(int formatCode);
// True for the codes that have a writer behind them.
bool SaveFormatHasWriter(int formatCode);
