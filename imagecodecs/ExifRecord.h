#pragma once
// The EXIF summary of a JPEG file: camera, exposure and resolution fields, the comment and
// where the embedded thumbnail lies. It is laid over ImageInfo::exif, so it holds only
// plain values; the orientation must stay at byte 108, where the EXIF rotation reads it.
#include <cstddef>

#include "imagecore/ImageInfo.h"
#include "platform/WinTypes.h"

struct ExifRecord {
  char version[5];
  char cameraMake[32];
  char cameraModel[40];
  char dateTime[20];
  int height;
  int width;
  int orientation;
  int isColor;
  int process;
  int flashUsed;
  float focalLength;
  float exposureTime;
  float apertureFNumber;
  float distance;
  float ccdWidth;
  float exposureBias;
  int whiteBalance;
  int meteringMode;
  int exposureProgram;
  int isoEquivalent;
  int compressionLevel;
  float focalPlaneXRes;
  float focalPlaneYRes;
  float focalPlaneUnits;
  float xResolution;
  float yResolution;
  float resolutionUnit;
  float brightness;
  char comments[256];
  // Points into the EXIF section held by the JpegExifReader that filled the record; valid
  // only while that reader lives (the JPEG decoder clears it when it is done).
  BYTE* thumbnailPointer;
  DWORD thumbnailSize;
  bool isExif;
};

static_assert(sizeof(ExifRecord) <= kExifBlockSize, "ExifRecord must fit ImageInfo::exif");
static_assert(offsetof(ExifRecord, orientation) == 108,
              "the EXIF rotation reads the orientation at byte 108");

// The record laid over an image's information block.
inline ExifRecord* ExifRecordOf(ImageInfo& info) {
  return reinterpret_cast<ExifRecord*>(info.exif);
}
