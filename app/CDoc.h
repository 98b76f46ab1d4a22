#pragma once
// The document base: the raster the user works on, held as a Qt image.
#include <QImage>
#include <QString>

class CDoc {
 public:
  CDoc() = default;
  virtual ~CDoc() = default;
  CDoc(const CDoc&) = delete;
  CDoc& operator=(const CDoc&) = delete;

  // Reads the file through the Qt image readers: 0 loaded, 1 not (the image is then null).
  virtual int Load(const QString& path);
  // Drops the image.
  virtual void Reset();

  // The views, the side panel and the raster commands work on this image.
  QImage* GetImage() { return &Image; }

  QImage Image;  // null when no file is open
};
