#pragma once
// A picture label that can be pressed like a button: the options page lets the user pick
// a method by pressing its illustration.
#include <QLabel>

class QExtLabel : public QLabel
{
    Q_OBJECT

public:
    explicit QExtLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    // Pressing is the whole gesture: the press is taken here and not passed on.
    void mousePressEvent(QMouseEvent* event) override;
};
