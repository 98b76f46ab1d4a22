#pragma once
// The preset list of the save-preset dialog. It keeps its selection look when the focus
// moves to the name editor, so the user still sees which preset the name came from.
#include <QListWidget>

class QPresetListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit QPresetListWidget(QWidget* parent = nullptr);

protected:
    void focusOutEvent(QFocusEvent* event) override;
};
