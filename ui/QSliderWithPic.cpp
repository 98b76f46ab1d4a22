/*
 * Maps the slider's value to a picture from its list and shows that picture in the given label
 * each time the value changes.
 */
#include "ui/QSliderWithPic.h"

#include <QLabel>
#include <cmath>

QSliderWithPic::QSliderWithPic(Qt::Orientation orientation, QLabel* pictureLabel, QWidget* parent)
    : QSlider(orientation, parent), m_pictureLabel(pictureLabel)
{
}

int QSliderWithPic::PictureIndex(int value, int minimum, int maximum, int count)
{
    // With fewer than two pictures or an empty range the answer is picture 0, which also avoids
    // dividing by zero.
    if (count <= 1 || maximum <= minimum)
        return 0;
    // For example, with a range of 0 to 100, 5 pictures and value 60, the position is 0.6; 0.6 × 4
    // = 2.4, which rounds to picture 2.
    const double position = double(value - minimum) / double(maximum - minimum);
    const int index = int(std::lround(position * (count - 1)));
    // A value outside the range would give an index past either end, so the result is clamped.
    return index < 0 ? 0 : (index >= count ? count - 1 : index);
}

void QSliderWithPic::sliderChange(SliderChange change)
{
    // The base class handles the change first, so value() already holds the new value.
    QSlider::sliderChange(change);
    if (change == QAbstractSlider::SliderValueChange)
        ShowPicture();
}

void QSliderWithPic::ShowPicture()
{
    if (Pictures.empty() || m_pictureLabel == nullptr)
        return;
    const int index = PictureIndex(value(), minimum(), maximum(), int(Pictures.size()));
    m_pictureLabel->setPixmap(Pictures[size_t(index)]);
}
