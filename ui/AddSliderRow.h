#pragma once
// One parameter row of a raster dialog: label, minimum label, slider, maximum label and the
// spin box that the slider follows.
#include <QGridLayout>
#include <QLabel>
#include <QSlider>

inline void AddSliderRow(QGridLayout* grid, int row, QLabel* label, QLabel* minLabel,
                         QSlider* slider, QLabel* maxLabel, QWidget* spinBox)
{
    grid->addWidget(label, row, 1, Qt::AlignRight);
    grid->addWidget(minLabel, row, 2, Qt::AlignRight);
    grid->addWidget(slider, row, 3);
    grid->addWidget(maxLabel, row, 4, Qt::AlignLeft);
    grid->addWidget(spinBox, row, 5);
}
