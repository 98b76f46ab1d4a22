#pragma once
// A slider that shows, in a label beside it, the picture matching its position: the
// pictures are spread evenly over the slider's range.
#include <QPixmap>
#include <QSlider>
#include <vector>

class QLabel;

class QSliderWithPic : public QSlider
{
    Q_OBJECT

public:
    // The label is not owned; it belongs to the slider's layout.
    QSliderWithPic(Qt::Orientation orientation, QLabel* pictureLabel, QWidget* parent = nullptr);

    // Filled by the owner, in order along the range.
    std::vector<QPixmap> Pictures;

    // The picture number for a value: its position along the range, rounded.
    static int PictureIndex(int value, int minimum, int maximum, int count);

    // Shows the picture for the current value. A value set to what the slider already
    // holds moves nothing, so an owner filling its controls calls this to be sure the
    // label is not left empty.
    void ShowPicture();

protected:
    void sliderChange(SliderChange change) override;

private:
    QLabel* m_pictureLabel = nullptr;
};
