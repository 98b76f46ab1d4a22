#pragma once
// The scene of a raster view. It is only the coordinate frame of the image (one scene unit
// per image pixel, y downwards); the raster itself is painted by the view, so the scene
// holds at most the overview's frame.
#include <QGraphicsScene>

class CScene : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit CScene(QObject* parent = nullptr) : QGraphicsScene(parent) {}
};
