/*
 * Shows the two DXF export checkboxes, filled from the app settings. Their states are written back
 * only through OnOK; Cancel rejects and leaves the settings unchanged.
 */
#include "ui/QVecOptionsDXFDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CAppSettings.h"
#include "ui/UiResources.h"

QVecOptionsDXFDlg::QVecOptionsDXFDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("DXF Options"));
    m_lineMode = new QCheckBox(tr("Split all polylines to LINES"), this);
    m_twoPointsLineMode = new QCheckBox(tr("Write 2-points polylines as LINES"), this);
    auto* ok = new QPushButton(tr("OK"), this);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    ok->setDefault(true);
    // OK goes through OnOK, which stores the checkbox states before accepting.
    connect(ok, SIGNAL(clicked()), this, SLOT(OnOK()));
    connect(cancel, SIGNAL(clicked()), this, SLOT(reject()));

    // A layout instead of fixed places: the texts keep their full width in any font,
    // language or style.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 20, 40, 20);
    column->addWidget(m_lineMode);
    column->addWidget(m_twoPointsLineMode);
    column->addSpacing(20);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addSpacing(40);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    column->addLayout(buttons);
    setStyleSheet(DialogStyleSheet());
    // The style sheet is applied first, so its sizes count in the hint; the dialog is then fixed
    // at its natural size, but never smaller than 300 by 160.
    setFixedSize(sizeHint().expandedTo(QSize(300, 160)));

    // Nothing is connected to the checkboxes, so setting them here triggers nothing.
    const CAppSettings& settings = AppSettings();
    m_lineMode->setChecked(settings.DxfLineMode);
    m_twoPointsLineMode->setChecked(settings.Dxf2PointsLineMode);
}

void QVecOptionsDXFDlg::OnOK()
{
    CAppSettings& settings = AppSettings();
    // The boxes have two states, so only Checked turns an option on.
    settings.DxfLineMode = m_lineMode->checkState() == Qt::Checked;
    settings.Dxf2PointsLineMode = m_twoPointsLineMode->checkState() == Qt::Checked;
    accept();
}
