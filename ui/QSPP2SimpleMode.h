#pragma once
// A page of one-press presets. The panel keeps it in its stack, but no command leads to it.
#include <QVector>

#include "ui/QSPP.h"

class QCommandLinkButton;
class QLabel;

class QSPP2SimpleMode : public QSPP
{
    Q_OBJECT

public:
    QSPP2SimpleMode(MainWindow* mainWindow, QWidget* parent = nullptr);

    const QVector<QCommandLinkButton*>& PresetButtons() const { return m_presetButtons; }

private:
    QLabel* m_presetsLabel = nullptr;
    QVector<QCommandLinkButton*> m_presetButtons;
};
