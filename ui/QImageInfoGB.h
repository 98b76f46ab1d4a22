#pragma once
// The page box that tells the colour depth of the document's image and whether the image
// still needs a palette transformation before it can be vectorised.
#include <QGroupBox>

class QGridLayout;
class QImage;
class QLabel;
class QSPP;

class QImageInfoGB : public QGroupBox
{
    Q_OBJECT

public:
    explicit QImageInfoGB(QSPP* page);

    void SetImageInfo(const QImage& image);
    QString InfoText() const;

    // The text for an image of the given depth.
    static QString InfoTextForDepth(int depth);

private:
    QGridLayout* m_layout = nullptr;
    QLabel* m_infoLabel = nullptr;
};
