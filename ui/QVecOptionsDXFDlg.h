#pragma once
// The question asked before a DXF file is written: split polylines into LINES, and write
// two-point polylines as LINES. OK stores both answers in the settings; Cancel stores none.
#include <QDialog>

class QCheckBox;

class QVecOptionsDXFDlg : public QDialog
{
    Q_OBJECT

public:
    explicit QVecOptionsDXFDlg(QWidget* parent);

    QCheckBox* LineModeBox() const { return m_lineMode; }
    QCheckBox* TwoPointsLineModeBox() const { return m_twoPointsLineMode; }

public slots:
    void OnOK();

private:
    QCheckBox* m_lineMode = nullptr;
    QCheckBox* m_twoPointsLineMode = nullptr;
};
