#pragma once
// The side panel's first page: one large button that opens a raster image and, once one
// is open, tells what it is.
#include "ui/QSPP.h"

class QCommandLinkButton;

class QSPP1LoadImage : public QSPP
{
    Q_OBJECT

public:
    QSPP1LoadImage(MainWindow* mainWindow, QWidget* parent = nullptr);

    QCommandLinkButton* OpenButton() const { return m_openButton; }

public slots:
    void OnImageInfo(const QString& info);

private:
    QCommandLinkButton* m_openButton = nullptr;
};
