/*
 * Builds a dialog of eleven colour buttons and three check boxes that mirror the application
 * settings. LoadFromSettings copies each settings member into its button through the
 * kColourMembers table, so ColourIndex, the table and m_buttons must keep one order. OnApply runs
 * the same copy back into the settings, asks every QVecView to repaint and emits
 * SignalSettingsApplied. OK applies and closes, Cancel closes without writing, and Set to defaults
 * changes only what the dialog shows, so the settings change only through Apply or OK.
 */
#include "ui/QVectorOptionsDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <memory>

#include "app/CAppSettings.h"
#include "ui/QColorButton.h"
#include "ui/QVecView.h"
#include "ui/UiResources.h"
#include "ui/ColorFromRef.h"

namespace
{
// The settings member behind each colour button, in ColourIndex order.
int CVecSettings::*const kColourMembers[QVectorOptionsDlg::ColourCount] = {
    &CVecSettings::RasterFgColor,   &CVecSettings::RasterBgColor, &CVecSettings::ViewBgColor,
    &CVecSettings::PolyColor,       &CVecSettings::ClosedPolyColor, &CVecSettings::SelPolyColor,
    &CVecSettings::NodeColor,       &CVecSettings::EndNodeColor,  &CVecSettings::ArcColor,
    &CVecSettings::CircleColor,     &CVecSettings::IzolineColor};
} // namespace

QVectorOptionsDlg::QVectorOptionsDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Vector Options"));
    auto* mainGrid = new QGridLayout(this);
    auto* rasterGroup = new QGroupBox(QStringLiteral("Black&&white raster"), this);
    auto* rasterGrid = new QGridLayout(rasterGroup);
    auto* viewGroup = new QGroupBox(this);
    auto* viewGrid = new QGridLayout(viewGroup);
    auto* vectorsGroup = new QGroupBox(QStringLiteral("Vectors"), this);
    m_vectorsGrid = new QGridLayout(vectorsGroup);
    auto* buttonBox = new QHBoxLayout();

    // Each button starts with an invalid colour; the LoadFromSettings call at the end of the
    // constructor gives it its value.
    auto make = [this](int index, const QString& caption) {
        m_buttons[index] = new QColorButton(QColor(), caption, this);
    };
    make(ViewBg, tr(" View background color"));
    make(ClosedPoly, tr(" Closed polyline color"));
    make(Izoline, tr(" Izoline color"));
    make(Circle, tr(" Circle Color"));
    make(Arc, tr(" Arc color"));
    make(SelPoly, tr(" Selected polyline color"));
    make(RasterFg, tr(" Foreground color"));
    make(RasterBg, tr(" Background color"));
    make(Poly, tr(" Polyline color"));
    make(Node, tr(" Polyline nodes color"));
    make(EndNode, tr(" Polyline end-nodes color"));

    m_nativePolylines = new QCheckBox(tr("Use native colors for polylines"), this);
    m_frame = new QCheckBox(tr("Show polygones as frames"), this);
    m_nativePolygones = new QCheckBox(tr("Use native colors for polygones"), this);
    // Only a click by the user emits clicked(), so setChecked in LoadFromSettings does not reach
    // this slot and the enabled state is refreshed there by hand.
    connect(m_nativePolylines, SIGNAL(clicked()), this, SLOT(OnIsNativePolylinesColors()));

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setAutoDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* apply = new QPushButton(QStringLiteral("Apply"), this);
    auto* defaults = new QPushButton(QStringLiteral("Set to defaults"), this);
    connect(ok, SIGNAL(clicked()), this, SLOT(OnOK()));
    connect(cancel, SIGNAL(clicked()), this, SLOT(reject()));
    connect(apply, SIGNAL(clicked()), this, SLOT(OnApply()));
    connect(defaults, SIGNAL(clicked()), this, SLOT(OnDefault()));
    buttonBox->addStretch(45);
    buttonBox->addWidget(ok);
    buttonBox->addSpacing(10);
    buttonBox->addWidget(cancel);
    buttonBox->addSpacing(20);
    buttonBox->addWidget(apply);
    buttonBox->addSpacing(10);
    buttonBox->addWidget(defaults);
    buttonBox->addStretch(45);

    // Row and column numbers place the raster buttons, view background and vector buttons; column
    // 1 of each two-column grid stays empty as a 20-pixel gap.
    rasterGrid->addWidget(m_buttons[RasterFg], 0, 0);
    rasterGrid->addWidget(m_buttons[RasterBg], 1, 0);
    viewGrid->addWidget(m_buttons[ViewBg], 0, 0);
    m_vectorsGrid->addWidget(m_nativePolylines, 0, 0);
    m_vectorsGrid->addWidget(m_frame, 0, 2);
    m_vectorsGrid->addWidget(m_nativePolygones, 1, 0);
    m_vectorsGrid->addWidget(m_buttons[Poly], 2, 0);
    m_vectorsGrid->addWidget(m_buttons[ClosedPoly], 3, 0);
    m_vectorsGrid->addWidget(m_buttons[SelPoly], 4, 0);
    m_vectorsGrid->addWidget(m_buttons[Node], 5, 0);
    m_vectorsGrid->addWidget(m_buttons[EndNode], 2, 2);
    m_vectorsGrid->addWidget(m_buttons[Arc], 3, 2);
    m_vectorsGrid->addWidget(m_buttons[Circle], 4, 2);
    m_vectorsGrid->addWidget(m_buttons[Izoline], 5, 2);
    m_vectorsGrid->setColumnStretch(0, 50);
    m_vectorsGrid->setColumnStretch(2, 50);
    m_vectorsGrid->setColumnMinimumWidth(1, 20);

    mainGrid->addWidget(rasterGroup, 0, 0);
    mainGrid->setColumnMinimumWidth(1, 20);
    mainGrid->addWidget(viewGroup, 0, 2);
    mainGrid->addWidget(vectorsGroup, 1, 0, 1, 3);
    mainGrid->addLayout(buttonBox, 2, 0, 1, 3);
    mainGrid->setVerticalSpacing(20);
    // With SetFixedSize the dialog takes the size of its layout and cannot be resized by the user.
    mainGrid->setSizeConstraint(QLayout::SetFixedSize);

    // The style sheet is part of the program, not a file beside whatever folder the
    // program was started from.
    setStyleSheet(DialogStyleSheet());
    // Runs last because it writes into every button and check box created above.
    LoadFromSettings(AppSettings());
}

void QVectorOptionsDlg::LoadFromSettings(const CVecSettings& settings)
{
    for (int i = 0; i < ColourCount; ++i)
    {
        // For example, index Poly reads &CVecSettings::PolyColor, so the Poly button shows
        // settings.PolyColor.
        m_colours[i] = ColorFromRef(unsigned(settings.*kColourMembers[i]));
        m_buttons[i]->changeColor(m_colours[i]);
    }
    m_nativePolylines->setChecked(settings.IsNativePolylinesColors);
    m_nativePolygones->setChecked(settings.IsNativePolygonesColors);
    m_frame->setChecked(settings.IsFrame);
    // Disables or enables the overridden colour buttons to match the box just set.
    OnIsNativePolylinesColors();
}

void QVectorOptionsDlg::OnApply()
{
    CAppSettings& settings = AppSettings();
    settings.IsNativePolylinesColors = m_nativePolylines->isChecked();
    settings.IsNativePolygonesColors = m_nativePolygones->isChecked();
    settings.IsFrame = m_frame->isChecked();
    for (int i = 0; i < ColourCount; ++i)
    {
        // m_colours keeps the applied colours in step with the buttons.
        m_colours[i] = m_buttons[i]->GetColor();
        settings.*kColourMembers[i] = RefFromColor(m_colours[i]);
    }
    // The views read the colours at every paint: a repaint shows the new ones at once.
    for (QWidget* widget : QApplication::allWidgets())
    {
        // All QVecView widgets of the application are repainted, wherever they sit in the window
        // tree.
        if (auto* view = qobject_cast<QVecView*>(widget))
            view->viewport()->update();
    }
    emit SignalSettingsApplied();
}

void QVectorOptionsDlg::OnOK()
{
    OnApply();
    accept();
}

void QVectorOptionsDlg::OnDefault()
{
    // The defaults of a fresh record; its table is never loaded or saved.
    const auto defaults = std::make_unique<CVecSettings>();
    // Only buttons and boxes change; the settings object keeps its values until Apply or OK.
    LoadFromSettings(*defaults);
}

void QVectorOptionsDlg::OnIsNativePolylinesColors()
{
    const bool enabled = !m_nativePolylines->isChecked();
    // These five buttons are disabled while native polyline colours are checked.
    for (int i : {int(Poly), int(ClosedPoly), int(Izoline), int(Circle), int(Arc)})
        m_buttons[i]->setEnabled(enabled);
}

void QVectorOptionsDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimising; only
    // the show the program asks for evens the columns.
    if (event->spontaneous())
        return;
    // Cells (0,0) and (0,2) hold the two top check boxes, whose widths are known only once the
    // dialog is shown.
    QLayoutItem* left = m_vectorsGrid->itemAtPosition(0, 0);
    QLayoutItem* right = m_vectorsGrid->itemAtPosition(0, 2);
    if (left == nullptr || right == nullptr || left->widget() == nullptr || right->widget() == nullptr)
        return;
    const int wl = left->widget()->width(), wr = right->widget()->width();
    if (wl == wr)
        return;
    // Both columns get the wider width so the two columns of buttons line up evenly; for widths
    // 180 and 150 each column's minimum becomes 180.
    const int w = std::max(wl, wr);
    m_vectorsGrid->setColumnMinimumWidth(0, w);
    m_vectorsGrid->setColumnMinimumWidth(2, w);
}
