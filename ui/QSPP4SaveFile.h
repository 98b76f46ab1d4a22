#pragma once
// The side panel's last page: one large button that saves the vectors.
#include "ui/QSPP.h"

class QCommandLinkButton;

class QSPP4SaveFile : public QSPP
{
    Q_OBJECT

public:
    QSPP4SaveFile(MainWindow* mainWindow, QWidget* parent = nullptr);

    QCommandLinkButton* SaveButton() const { return m_saveButton; }

private:
    QCommandLinkButton* m_saveButton = nullptr;
};
