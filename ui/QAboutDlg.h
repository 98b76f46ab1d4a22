#pragma once
// The About box: product name and version, rights notice, web and mail links, picture.
#include <QDialog>

class QAboutDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int VersionMajor = 1;
    static constexpr int VersionMinor = 0;

    explicit QAboutDlg(QWidget* parent);

    // "v1.00"
    static QString VersionText();
};
