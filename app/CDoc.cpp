#include "app/CDoc.h"

int CDoc::Load(const QString& path) {
  if (!Image.load(path)) {
    Image = QImage();
    return 1;
  }
  return 0;
}

void CDoc::Reset() { Image = QImage(); }
