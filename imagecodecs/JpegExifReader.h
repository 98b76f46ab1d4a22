#pragma once
// Splits a JPEG file into its marker sections, reads the EXIF APP1 section and the comment
// into an ExifRecord, and writes a JPEG file back from the sections it keeps. The JPEG codec
// uses it to take resolution and orientation from EXIF files, to carry the EXIF section
// over when it writes a file, and to find the EXIF thumbnail.
//
// Every length and offset comes from the file and is checked against the section that
// holds it before it is followed; directory links are followed at most five levels deep,
// which also ends directories that point at each other.
#include <cstdint>

#include "imagecodecs/ExifRecord.h"
#include "imagecore/CxFile.h"
#include "platform/WinTypes.h"

class JpegExifReader {
 public:
  enum ReadMode { kReadExif = 1, kReadImage = 2 };
  static constexpr int kMaxSections = 20;
  // Marker codes of the sections this reader tells apart.
  static constexpr int kMarkerSoi = 0xD8;
  static constexpr int kMarkerEoi = 0xD9;
  static constexpr int kMarkerSos = 0xDA;
  static constexpr int kMarkerJfif = 0xE0;
  static constexpr int kMarkerExif = 0xE1;
  static constexpr int kMarkerComment = 0xFE;
  // Pseudo marker of the rest of the file after the start-of-scan section.
  static constexpr int kPseudoImageData = 0x123;

  // Without a record the reader keeps a zeroed one of its own.
  explicit JpegExifReader(ExifRecord* record = nullptr);
  ~JpegExifReader();
  JpegExifReader(const JpegExifReader&) = delete;
  JpegExifReader& operator=(const JpegExifReader&) = delete;

  struct Section {
    BYTE* data;  // size bytes: the two big-endian length bytes, then the payload
    int type;
    DWORD size;
  };

  // mode: kReadExif and/or kReadImage.
  bool ReadSections(CxFile* file, int mode);
  // payload: the section data after the two length bytes; size: the section size.
  bool ParseExif(const BYTE* payload, DWORD size);
  bool ParseDirectory(const BYTE* directory, const BYTE* base, DWORD length, ExifRecord* out,
                      const BYTE** lastReferenced, int nesting);
  // Frees every section but the first EXIF and the first comment section, which become
  // sections 0 and 1 (EXIF first).
  void KeepOnlyExif();
  // A section of the marker among all sections but the last; null when there is none.
  Section* FindSection(int marker);
  bool WriteFile(CxFile* file);

  ExifRecord* Record() const { return record; }
  const char* GetLastErrorText() const { return lastError; }
  int GetSectionCount() const { return sectionCount; }
  const Section& GetSection(int index) const { return sections[index]; }

 private:
  void SetError(const char* text);
  void FreeSection(Section& section);
  bool ReadOneSection(CxFile* file, int marker, int mode, bool& done);
  bool ReadRestOfFile(CxFile* file);
  void KeepComment(const BYTE* payload, DWORD length);
  void ReadUserComment(ExifRecord* out, const BYTE* value, uint64_t byteCount);
  unsigned Get16(const BYTE* p) const;
  uint32_t Get32(const BYTE* p) const;
  double ConvertValue(const BYTE* p, int format) const;

  ExifRecord* record = nullptr;
  ExifRecord* ownedRecord = nullptr;
  char lastError[256] = {};
  int exifImageWidth = 0;
  bool motorolaOrder = false;
  Section sections[kMaxSections] = {};
  int sectionCount = 0;
  int directoriesVisited = 0;
};
