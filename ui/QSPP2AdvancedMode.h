#pragma once
// The pre-processing page: the commands that make the image ready for vectorising
// (conversion to black and white, despeckling, spot removal), enabled by its depth.
#include "ui/QSPP.h"

class QCommandLinkButton;
class QGridLayout;
class QGroupBox;
class QShowEvent;

class QSPP2AdvancedMode : public QSPP
{
    Q_OBJECT

public:
    QSPP2AdvancedMode(MainWindow* mainWindow, QWidget* parent = nullptr);

    bool IsConvertible() const { return m_isConvertible; }
    QCommandLinkButton* ConvertButton() const { return m_convertButton; }
    QCommandLinkButton* DespeckleButton() const { return m_despeckleButton; }
    QCommandLinkButton* RemoveSpotsButton() const { return m_removeSpotsButton; }

public slots:
    void OnImageChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_isConvertible = false;
    QGroupBox* m_paletteGroup = nullptr;
    QGridLayout* m_paletteGrid = nullptr;
    QCommandLinkButton* m_convertButton = nullptr;
    QGroupBox* m_filtersGroup = nullptr;
    QGridLayout* m_filtersGrid = nullptr;
    QCommandLinkButton* m_despeckleButton = nullptr;
    QCommandLinkButton* m_removeSpotsButton = nullptr;
};
