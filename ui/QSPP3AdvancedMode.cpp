/*
 * Builds the vectorisation options page group by group and keeps it in step with a CVecOptions
 * record. Each slider is paired with a spin box, and their value-changed slots set each other. The
 * spin box is what SetOptions writes and GetOptions reads, and sliders for tenths or hundredths
 * scale by 10 or 100. A program-made show runs SetOptions from m_options, a program-made hide runs
 * GetOptions into it, and choosing or saving a preset reloads m_options and the controls. Picture
 * labels follow the method, smoothing, spline and ortho choices through RefreshSmoothingPicture
 * and the method slots.
 */
#include "ui/QSPP3AdvancedMode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/CAppSettings.h"
#include "geometry/CUnitsType.h"
#include "ui/MainWindow.h"
#include "ui/PanelPrompt.h"
#include "ui/QExtLabel.h"
#include "ui/QImageInfoGB.h"
#include "ui/QPresetGB.h"
#include "ui/QSavePresetDlg.h"
#include "ui/QSliderWithPic.h"

namespace
{
// Used to convert between units: the record holds the minimum angle in radians, while the spin box
// shows whole degrees.
constexpr double kDegreesPerRadian = 57.29577951308232;

// The page's pictures live under ":images/" (no slash after the colon).
QPixmap Picture(const char* name)
{
    return QPixmap(QStringLiteral(":images/%1.bmp").arg(QLatin1String(name)));
}

// Loads the named pictures in the given order. A name with no resource gives a null pixmap in its
// slot, so the list keeps one entry per name.
std::vector<QPixmap> PictureList(std::initializer_list<const char*> names)
{
    std::vector<QPixmap> list;
    for (const char* name : names)
        list.push_back(Picture(name));
    return list;
}

// Loads the pictures numbered first through last inclusive. For example, ("OpAdv_1_", 1, 5) loads
// five pictures, OpAdv_1_1 to OpAdv_1_5.
std::vector<QPixmap> NumberedPictures(const char* stem, int first, int last)
{
    std::vector<QPixmap> list;
    for (int i = first; i <= last; ++i)
        list.push_back(QPixmap(QStringLiteral(":images/%1%2.bmp").arg(QLatin1String(stem)).arg(i)));
    return list;
}

// A record's number shown in an integer control: NaN and values outside the control's
// range (a preset file is outside input) become the nearest end of the range.
int ToControlInt(double value, int minimum, int maximum)
{
    // The negated >= sends NaN here, because NaN fails every comparison. For example, with range 0
    // to 360, NaN gives 0, 500 gives 360, and 12.7 is truncated to 12.
    if (!(value >= minimum))
        return minimum;
    if (value >= maximum)
        return maximum;
    return int(value);
}

// The same for a fractional control, which would otherwise take NaN as it comes.
double ToControlDouble(double value, const QDoubleSpinBox* spin)
{
    // For a 0 to 10 box, NaN and -2 give 0 and 12.5 gives 10; any value in range passes through,
    // and the box itself rounds it to its decimals.
    if (!(value >= spin->minimum()))
        return spin->minimum();
    return std::min(value, spin->maximum());
}

// One-decimal and two-decimal spin values become slider steps, rounded half up.
int ToSlider(double value, double scale)
{
    // For example, 1.25 at scale 100 is 125.5, which truncates to 125, and 0.25 at scale 10 is
    // 3.0, giving 3. Adding 0.5 and truncating rounds half up only for non-negative values, and
    // every caller's spin range is non-negative.
    return int(value * scale + 0.5);
}

QDoubleSpinBox* NewDoubleSpin(double minimum, double maximum, int decimals, double step, QWidget* parent)
{
    auto* spin = new QDoubleSpinBox(parent);
    spin->setRange(minimum, maximum);
    spin->setDecimals(decimals);
    spin->setSingleStep(step);
    return spin;
}

QSpinBox* NewSpin(int minimum, int maximum, QWidget* parent)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(minimum, maximum);
    spin->setSingleStep(1);
    return spin;
}

QGroupBox* NewCheckableGroup(const QString& title, QWidget* parent)
{
    auto* group = new QGroupBox(title, parent);
    group->setCheckable(true);
    return group;
}

// A value row: label, slider and spin box below it, the picture to the right over four rows.
void PlaceValueRow(QGridLayout* grid, int r, QLabel* label, QSlider* slider, QWidget* spin, QLabel* picture)
{
    // The caption may run on over the spin box's column: in the panel's fixed width the
    // slider's column alone is too narrow for the longer captions, and a wrapped caption
    // gets no second line's height in this grid.
    grid->addWidget(label, r, 0, 1, 2);
    // The picture spans rows r-1 to r+2 in column 2, so r must be at least 1. Callers use rows 1,
    // 6 and 11, which keeps the spans 0-3, 5-8 and 10-13 apart.
    grid->addWidget(slider, r + 1, 0);
    grid->addWidget(spin, r + 1, 1);
    grid->addWidget(picture, r - 1, 2, 4, 1);
}
}  // namespace

QSPP3AdvancedMode::QSPP3AdvancedMode(MainWindow* mainWindow, QWidget* parent)
    : QSPP(QStringLiteral("Vectorization Options"), mainWindow, parent)
{
    // Starts from the settings' current options. Apart from the snap controls, which
    // BuildSnapGroup fills, the controls stay unfilled until the first program-made show runs
    // SetOptions.
    m_options = AppSettings().CurrentOptions;
    m_pageLayout->setSpacing(20);
    // The preset box heads the page: choosing a preset refills everything below it.
    m_pageLayout->addWidget(m_presetBox);
    m_presetBox->show();
    // Each Build method appends its group to m_pageLayout, so this call order is the order of the
    // groups on the page.
    BuildMethodGroup();
    BuildSmoothingGroup();
    BuildWidthGroup();
    BuildSmartTraceGroup();
    BuildArcGroup();
    BuildOrthoGroup();
    BuildSnapGroup();
    // The stretch label keeps the groups packed at the top.
    m_pageLayout->addWidget(new QLabel(this), 100);
    hide();
}

void QSPP3AdvancedMode::BuildMethodGroup()
{
    m_methodGroup = new QGroupBox(QStringLiteral("Vectorization method:"), this);
    m_methodGrid = new QGridLayout(m_methodGroup);
    m_centerlinePic = new QExtLabel(m_methodGroup);
    // Each method keeps an on and an off pixmap, so OnVectorizeMethod can swap them without
    // loading again.
    m_centerlineOn = Picture("OpGen_1_2");
    m_centerlineOff = Picture("OpGen_1_1");
    m_outlinePic = new QExtLabel(m_methodGroup);
    m_outlineOn = Picture("OpGen_2_2");
    m_outlineOff = Picture("OpGen_2_1");
    m_centerlineRadio = new QRadioButton(QStringLiteral("Centerline"), m_methodGroup);
    m_outlineRadio = new QRadioButton(QStringLiteral("Outline"), m_methodGroup);
    m_methodGrid->addWidget(m_centerlinePic, 0, 1);
    m_methodGrid->addWidget(m_outlinePic, 0, 3);
    m_methodGrid->addWidget(m_centerlineRadio, 1, 1);
    m_methodGrid->addWidget(m_outlineRadio, 1, 3);
    // Columns 0, 2 and 4 stay empty with stretch 30:40:30. They centre the two picture-and-radio
    // columns (1 and 3) and leave a wider gap between them.
    m_methodGrid->setColumnStretch(0, 30);
    m_methodGrid->setColumnStretch(2, 40);
    m_methodGrid->setColumnStretch(4, 30);
    // clicked fires only on user clicks or click(), not on setChecked, so SetOptions calls
    // OnVectorizeMethod itself.
    connect(m_centerlineRadio, SIGNAL(clicked()), this, SLOT(OnVectorizeMethod()));
    connect(m_outlineRadio, SIGNAL(clicked()), this, SLOT(OnVectorizeMethod()));
    // Clicking a method picture clicks its radio button, and that click reaches OnVectorizeMethod
    // through the connections above.
    connect(m_centerlinePic, SIGNAL(clicked()), m_centerlineRadio, SLOT(click()));
    connect(m_outlinePic, SIGNAL(clicked()), m_outlineRadio, SLOT(click()));
    m_pageLayout->addWidget(m_methodGroup);
}

void QSPP3AdvancedMode::BuildSmoothingGroup()
{
    m_smoothGroup = NewCheckableGroup(QStringLiteral("Smoothing"), this);
    m_smoothGrid = new QGridLayout(m_smoothGroup);
    m_splineBox = new QCheckBox(QStringLiteral("Use spline interpolation"), m_smoothGroup);
    m_smoothPic = new QLabel(m_smoothGroup);
    // One list per method and spline choice, loaded with 10, 11, 10 and 10 pictures. The index
    // comes from the tolerance's position in its range, so lists of different lengths can map the
    // same tolerance to different picture numbers.
    m_centPics = PictureList({"S075Cent", "S100Cent", "S125Cent", "S150Cent", "S175Cent", "S200Cent", "S225Cent",
                              "S250Cent", "S275Cent", "S300Cent"});
    m_centSplinePics = PictureList({"S075CentSpline", "S100CentSpline", "S125CentSpline", "S150CentSpline",
                                    "S175CentSpline", "S200CentSpline", "S250CentSpline", "S300CentSpline",
                                    "S400CentSpline", "S500CentSpline", "S700CentSpline"});
    m_outPics = PictureList({"S075Out", "S100Out", "S125Out", "S150Out", "S175Out", "S200Out", "S275Out", "S300Out",
                             "S350Out", "S500Out"});
    m_outSplinePics = PictureList({"S075OutSpline", "S100OutSpline", "S125OutSpline", "S150OutSpline",
                                   "S175OutSpline", "S200OutSpline", "S250OutSpline", "S300OutSpline",
                                   "S400OutSpline", "S500OutSpline"});
    m_smoothOffCent = Picture("SOffCent");
    m_smoothOffOut = Picture("SOffOut");
    m_toleranceSlider = new QSlider(Qt::Horizontal, m_smoothGroup);
    // Slider steps are hundredths, so the range 75 to 300 matches the spin's 0.75 to 3.00 step for
    // step.
    m_toleranceSlider->setRange(75, 300);
    m_toleranceSpin = NewDoubleSpin(0.75, 3.0, 2, 0.01, m_smoothGroup);
    m_smoothGrid->addWidget(m_splineBox, 0, 0);
    m_smoothGrid->addWidget(m_smoothPic, 1, 0);
    m_smoothGrid->addWidget(m_toleranceSlider, 2, 0);
    m_smoothGrid->addWidget(m_toleranceSpin, 2, 1);
    // Fires only on user toggles; SetOptions calls OnSmoothing after its own setChecked.
    connect(m_smoothGroup, SIGNAL(clicked()), this, SLOT(OnSmoothing()));
    connect(m_splineBox, SIGNAL(clicked()), this, SLOT(OnSpline()));
    // Slider and spin set each other. The exchange stops because setting an unchanged value emits
    // no valueChanged: slider 150 sets the spin to 1.50, the spin sets the slider back to 150, and
    // nothing further is emitted.
    connect(m_toleranceSlider, SIGNAL(valueChanged(int)), this, SLOT(CatchSmoothFromSlider(int)));
    connect(m_toleranceSpin, SIGNAL(valueChanged(double)), this, SLOT(CatchSmoothFromSpinBox(double)));
    m_pageLayout->addWidget(m_smoothGroup);
}

void QSPP3AdvancedMode::BuildWidthGroup()
{
    m_widthGroup = NewCheckableGroup(QStringLiteral("Limit width"), this);
    m_widthGrid = new QGridLayout(m_widthGroup);
    m_widthLabel = new QLabel(QStringLiteral("Max line width (pix.):"), m_widthGroup);
    m_widthPic = new QLabel(m_widthGroup);
    m_widthSlider = new QSliderWithPic(Qt::Horizontal, m_widthPic, m_widthGroup);
    // The slider range 1 to 64 equals the spin's range, so the two mirror each other without
    // clamping.
    m_widthSlider->setRange(1, 64);
    m_widthSlider->Pictures = NumberedPictures("OpAdv_1_", 1, 5);
    m_widthSpin = NewSpin(1, 64, m_widthGroup);
    PlaceValueRow(m_widthGrid, 1, m_widthLabel, m_widthSlider, m_widthSpin, m_widthPic);
    // Stretch 80:10:10 gives the slider column most of the width.
    m_widthGrid->setColumnStretch(0, 80);
    m_widthGrid->setColumnStretch(1, 10);
    m_widthGrid->setColumnStretch(2, 10);
    connect(m_widthSlider, SIGNAL(valueChanged(int)), this, SLOT(CatchLimitWidthFromSlider(int)));
    connect(m_widthSpin, SIGNAL(valueChanged(int)), this, SLOT(CatchLimitWidthFromSpinBox(int)));
    m_pageLayout->addWidget(m_widthGroup);
}

void QSPP3AdvancedMode::BuildSmartTraceGroup()
{
    m_smartGroup = NewCheckableGroup(QStringLiteral("Smart Trace"), this);
    m_smartGrid = new QGridLayout(m_smartGroup);

    m_bridgeLabel = new QLabel(QStringLiteral("Max removed bridge length (pix.):"), m_smartGroup);
    m_bridgePic = new QLabel(m_smartGroup);
    m_bridgeSlider = new QSliderWithPic(Qt::Horizontal, m_bridgePic, m_smartGroup);
    // The slider counts tenths of a pixel: steps 0 to 100 match the spin's 0.0 to 10.0, so 3.7
    // pixels is step 37.
    m_bridgeSlider->setRange(0, 100);
    m_bridgeSlider->Pictures = NumberedPictures("OpAdv_2_", 1, 8);
    m_bridgeSpin = NewDoubleSpin(0.0, 10.0, 1, 0.1, m_smartGroup);
    // Rows 1, 6 and 11 give each value row five grid rows, so captions and picture spans do not
    // collide.
    PlaceValueRow(m_smartGrid, 1, m_bridgeLabel, m_bridgeSlider, m_bridgeSpin, m_bridgePic);

    m_deadEndLabel = new QLabel(QStringLiteral("Max removed dead-end (pix.):"), m_smartGroup);
    m_deadEndPic = new QLabel(m_smartGroup);
    m_deadEndSlider = new QSliderWithPic(Qt::Horizontal, m_deadEndPic, m_smartGroup);
    m_deadEndSlider->setRange(0, 100);
    m_deadEndSlider->Pictures = NumberedPictures("OpAdv_3_", 1, 5);
    m_deadEndSpin = NewDoubleSpin(0.0, 10.0, 1, 0.1, m_smartGroup);
    PlaceValueRow(m_smartGrid, 6, m_deadEndLabel, m_deadEndSlider, m_deadEndSpin, m_deadEndPic);

    m_mergeLabel = new QLabel(QStringLiteral("Max contour merge dist (pix.):"), m_smartGroup);
    m_mergePic = new QLabel(m_smartGroup);
    m_mergeSlider = new QSliderWithPic(Qt::Horizontal, m_mergePic, m_smartGroup);
    // Steps 0 to 300 match the merge spin's 0.0 to 30.0 in tenths.
    m_mergeSlider->setRange(0, 300);
    m_mergeSlider->Pictures = NumberedPictures("OpAdv_4_", 1, 5);
    m_mergeSpin = NewDoubleSpin(0.0, 30.0, 1, 0.1, m_smartGroup);
    PlaceValueRow(m_smartGrid, 11, m_mergeLabel, m_mergeSlider, m_mergeSpin, m_mergePic);

    connect(m_bridgeSlider, SIGNAL(valueChanged(int)), this, SLOT(CatchRemovedBridgeLengthFromSlider(int)));
    connect(m_bridgeSpin, SIGNAL(valueChanged(double)), this, SLOT(CatchRemovedBridgeLengthFromSpinBox(double)));
    connect(m_deadEndSlider, SIGNAL(valueChanged(int)), this, SLOT(CatchRemovedDeadEndFromSlider(int)));
    connect(m_deadEndSpin, SIGNAL(valueChanged(double)), this, SLOT(CatchRemovedDeadEndFromSpinBox(double)));
    connect(m_mergeSlider, SIGNAL(valueChanged(int)), this, SLOT(CatchContourMergeDistFromSlider(int)));
    connect(m_mergeSpin, SIGNAL(valueChanged(double)), this, SLOT(CatchContourMergeDistFromSpinBox(double)));
    m_pageLayout->addWidget(m_smartGroup);
}

void QSPP3AdvancedMode::BuildArcGroup()
{
    m_arcGroup = NewCheckableGroup(QStringLiteral("Recognize arcs && circles"), this);
    m_arcGrid = new QGridLayout(m_arcGroup);

    m_angleLabel = new QLabel(QStringLiteral("Min angle (degrees):"), m_arcGroup);
    m_anglePic = new QLabel(m_arcGroup);
    m_angleSlider = new QSliderWithPic(Qt::Horizontal, m_anglePic, m_arcGroup);
    // Both controls hold whole degrees from 0 to 360. This picture set is numbered from 0, giving
    // ten pictures.
    m_angleSlider->setRange(0, 360);
    m_angleSlider->Pictures = NumberedPictures("OpAdv_5_", 0, 9);
    m_angleSpin = NewSpin(0, 360, m_arcGroup);
    PlaceValueRow(m_arcGrid, 1, m_angleLabel, m_angleSlider, m_angleSpin, m_anglePic);

    m_arcLengthLabel = new QLabel(QStringLiteral("Min arc length (pix.):"), m_arcGroup);
    m_arcLengthPic = new QLabel(m_arcGroup);
    m_arcLengthSlider = new QSliderWithPic(Qt::Horizontal, m_arcLengthPic, m_arcGroup);
    m_arcLengthSlider->setRange(0, 100);
    m_arcLengthSlider->Pictures = NumberedPictures("OpAdv_6_", 1, 4);
    m_arcLengthSpin = NewSpin(0, 100, m_arcGroup);
    PlaceValueRow(m_arcGrid, 6, m_arcLengthLabel, m_arcLengthSlider, m_arcLengthSpin, m_arcLengthPic);

    connect(m_angleSlider, SIGNAL(valueChanged(int)), this, SLOT(CatchRemovedMinAngleFromSlider(int)));
    connect(m_angleSpin, SIGNAL(valueChanged(int)), this, SLOT(CatchRemovedMinAngleFromSpinBox(int)));
    connect(m_arcLengthSlider, SIGNAL(valueChanged(int)), this, SLOT(CatchMinArcLengthFromSlider(int)));
    connect(m_arcLengthSpin, SIGNAL(valueChanged(int)), this, SLOT(CatchMinArcLengthFromSpinBox(int)));
    m_pageLayout->addWidget(m_arcGroup);
}

void QSPP3AdvancedMode::BuildOrthoGroup()
{
    // Unlike the other option groups, this one is not checkable: the check box inside is the
    // switch, and its picture swaps through OnOrthoLineCorrection.
    m_orthoGroup = new QGroupBox(this);
    m_orthoGrid = new QGridLayout(m_orthoGroup);
    m_orthoBox = new QCheckBox(QStringLiteral("Ortho line correction"), m_orthoGroup);
    m_orthoPic = new QLabel(m_orthoGroup);
    m_orthoOn = Picture("OpAdv_7_2");
    m_orthoOff = Picture("OpAdv_7_1");
    m_orthoGrid->addWidget(m_orthoBox, 0, 0);
    m_orthoGrid->addWidget(m_orthoPic, 0, 2);
    m_orthoGrid->setColumnStretch(1, 100);
    connect(m_orthoBox, SIGNAL(clicked()), this, SLOT(OnOrthoLineCorrection()));
    m_pageLayout->addWidget(m_orthoGroup);
}

void QSPP3AdvancedMode::BuildSnapGroup()
{
    m_snapGroup = NewCheckableGroup(QStringLiteral("Snap to grid"), this);
    m_snapGrid = new QGridLayout(m_snapGroup);
    m_gridStepLabel = new QLabel(QStringLiteral("Grid step:"), m_snapGroup);
    m_gridStepSpin = NewSpin(1, 99999999, m_snapGroup);
    m_unitsCombo = new QComboBox(m_snapGroup);
    std::vector<std::string> names;
    // The combo's item index doubles as the record's UnitsType in both directions, so the items
    // must stay in the order GetUnitsTypeNames gives.
    GetUnitsTypeNames(names);
    for (const std::string& name : names)
        m_unitsCombo->addItem(QString::fromStdString(name));
    m_snapGrid->addWidget(m_gridStepLabel, 0, 0);
    m_snapGrid->addWidget(m_gridStepSpin, 0, 1);
    m_snapGrid->addWidget(m_unitsCombo, 0, 2);
    // Fills the hidden snap controls and clears their touch flags before any of the connections
    // below exist.
    ShowSnapValues(AppSettings().CurrentOptions);
    // Only the user's own changes count; programmatic ones are made with signals blocked.
    connect(m_snapGroup, SIGNAL(clicked(bool)), this, SLOT(OnSnapTouched()));
    connect(m_gridStepSpin, SIGNAL(valueChanged(int)), this, SLOT(OnGridStepTouched()));
    connect(m_unitsCombo, SIGNAL(activated(int)), this, SLOT(OnUnitsTouched()));
    m_pageLayout->addWidget(m_snapGroup);
}

void QSPP3AdvancedMode::ShowSnapValues(const CVecOptions& options)
{
    // The blockers keep these programmatic changes from reaching the touch slots; they release
    // when the function returns.
    const QSignalBlocker blockGroup(m_snapGroup);
    const QSignalBlocker blockSpin(m_gridStepSpin);
    const QSignalBlocker blockCombo(m_unitsCombo);
    m_unitsCombo->setCurrentIndex(options.UnitsType);
    // GridStep is clamped into the spin's range and truncated, so 0 shows as 1 and 2.9 shows as 2.
    m_gridStepSpin->setValue(ToControlInt(options.GridStep, m_gridStepSpin->minimum(), m_gridStepSpin->maximum()));
    m_snapGroup->setChecked(options.IsSnapToGrid);
    // After this point, any flag set again means a change made by the user.
    m_snapTouched = m_gridStepTouched = m_unitsTouched = false;
}

void QSPP3AdvancedMode::OnSnapTouched()
{
    // Lets GetOptions write the group's checked state back into the record.
    m_snapTouched = true;
}

void QSPP3AdvancedMode::OnGridStepTouched()
{
    m_gridStepTouched = true;
}

void QSPP3AdvancedMode::OnUnitsTouched()
{
    m_unitsTouched = true;
}

// Fills every control from the record, then refreshes the pictures and visibility that depend on
// those values. Calling setChecked on groups, radios and boxes emits no clicked, so the dependent
// slots are called explicitly at the end.
void QSPP3AdvancedMode::SetOptions(const CVecOptions& options)
{
    // With no main window, the info box keeps whatever it showed before.
    if (m_mainWindow != nullptr)
        m_imageInfo->SetImageInfo(*m_mainWindow->Document().GetImage());
    // The list may have grown since the box was filled (a preset saved on leaving).
    m_presetBox->FillPresets();
    m_presetBox->SetCurrentPreset(QString::fromStdString(options.PresetName));

    m_centerlineRadio->setChecked(options.VecMode == 0);
    m_outlineRadio->setChecked(options.VecMode == 1);

    m_smoothGroup->setChecked(options.IsSmooth);
    m_splineBox->setChecked(options.IsBezier);
    // Each spin's setValue moves its slider through the mirror slots; the tolerance spin also
    // refreshes the smoothing picture.
    m_toleranceSpin->setValue(ToControlDouble(options.SmoothTolerance, m_toleranceSpin));

    m_widthGroup->setChecked(options.IsWidthLimitMode);
    m_widthSpin->setValue(options.WidthLimit);

    m_smartGroup->setChecked(options.IsSmartTrace);
    m_bridgeSpin->setValue(ToControlDouble(options.BridgeContLen, m_bridgeSpin));
    m_deadEndSpin->setValue(ToControlDouble(options.DeadEndContLen, m_deadEndSpin));
    m_mergeSpin->setValue(ToControlDouble(options.MaxGapLen, m_mergeSpin));

    m_arcGroup->setChecked(options.IsArcRecognize);
    // Converts radians to whole degrees, rounded half up. For example, 1 radian is 57.3 degrees,
    // plus 0.5 gives 57.8, shown as 57; 0.5236 radians shows as 30.
    m_angleSpin->setValue(ToControlInt(options.MinAngle * kDegreesPerRadian + 0.5, 0, 360));
    m_arcLengthSpin->setValue(ToControlInt(options.MinArcLength, 0, 100));

    m_orthoBox->setChecked(options.IsOrtho);
    // setChecked does not emit clicked, so the ortho picture is refreshed here by hand.
    OnOrthoLineCorrection();

    // A value equal to the slider's own start value moves nothing: show every picture.
    for (QSliderWithPic* slider : {m_widthSlider, m_bridgeSlider, m_deadEndSlider, m_mergeSlider, m_angleSlider,
                                   m_arcLengthSlider})
        slider->ShowPicture();

    // The hidden snap controls show the record's values, so reading them back gives
    // the record's values unless the user changed them.
    ShowSnapValues(options);

    // These follow the states just set. OnVectorizeMethod runs last, which sets group visibility
    // and the method pictures and emits the method signal.
    RefreshSmoothingPicture();
    OnSmoothing();
    OnVectorizeMethod();
}

void QSPP3AdvancedMode::GetOptions(CVecOptions* out)
{
    // A null target is ignored and nothing is read.
    if (out == nullptr)
        return;
    // Any state other than centerline checked is stored as outline.
    out->VecMode = m_centerlineRadio->isChecked() ? 0 : 1;
    out->IsSmooth = m_smoothGroup->isChecked();
    out->IsBezier = m_splineBox->isChecked();
    out->SmoothTolerance = m_toleranceSpin->value();
    out->IsWidthLimitMode = m_widthGroup->isChecked();
    out->WidthLimit = m_widthSpin->value();
    out->IsSmartTrace = m_smartGroup->isChecked();
    out->BridgeContLen = m_bridgeSpin->value();
    out->DeadEndContLen = m_deadEndSpin->value();
    out->MaxGapLen = m_mergeSpin->value();
    out->IsArcRecognize = m_arcGroup->isChecked();
    // Converts degrees back to radians. For example, 30 becomes about 0.5236, and SetOptions turns
    // that back into 30.
    out->MinAngle = m_angleSpin->value() / kDegreesPerRadian;
    out->MinArcLength = m_arcLengthSpin->value();
    out->IsOrtho = m_orthoBox->isChecked();
    // The snap group is never shown: its start-up values must not replace a preset's.
    if (m_snapTouched)
        out->IsSnapToGrid = m_snapGroup->isChecked();
    if (m_gridStepTouched)
        out->GridStep = m_gridStepSpin->value();
    if (m_unitsTouched)
        out->UnitsType = m_unitsCombo->currentIndex();
}

void QSPP3AdvancedMode::showEvent(QShowEvent* event)
{
    // A program-made show refills the controls from m_options; a spontaneous show from the window
    // system leaves the user's edits in place.
    if (!event->spontaneous())
        SetOptions(m_options);
}

void QSPP3AdvancedMode::hideEvent(QHideEvent* event)
{
    // A program-made hide, such as a page switch, saves the controls into m_options so the next
    // show brings them back.
    if (!event->spontaneous())
        GetOptions(&m_options);
}

const std::vector<QPixmap>& QSPP3AdvancedMode::SmoothingPictures(bool centerline, bool spline) const
{
    if (centerline)
        return spline ? m_centSplinePics : m_centPics;
    return spline ? m_outSplinePics : m_outPics;
}

int QSPP3AdvancedMode::SmoothingPictureIndex() const
{
    // -1 means the off picture; RefreshSmoothingPicture handles that case before it indexes any
    // list.
    if (!m_smoothGroup->isChecked())
        return -1;
    const std::vector<QPixmap>& list = SmoothingPictures(m_centerlineRadio->isChecked(), m_splineBox->isChecked());
    const double span = m_toleranceSpin->maximum() - m_toleranceSpin->minimum();
    // An empty list or a zero span returns 0; the span check also keeps the division below from
    // dividing by zero.
    if (list.empty() || span <= 0.0)
        return 0;
    // Maps the tolerance linearly onto list positions. For example, 1.875 in the range 0.75 to 3.0
    // is position 0.5; with 10 pictures that is 4.5, which lround rounds away from zero to 5, and
    // with 11 pictures it is exactly 5.
    const double position = (m_toleranceSpin->value() - m_toleranceSpin->minimum()) / span;
    const int index = int(std::lround(position * double(list.size() - 1)));
    // The clamp keeps the result a valid index into the chosen list.
    return std::max(0, std::min(int(list.size()) - 1, index));
}

void QSPP3AdvancedMode::RefreshSmoothingPicture()
{
    const bool centerline = m_centerlineRadio->isChecked();
    // With smoothing off, the picture depends only on the method.
    if (!m_smoothGroup->isChecked()) {
        m_smoothPic->setPixmap(centerline ? m_smoothOffCent : m_smoothOffOut);
        return;
    }
    const std::vector<QPixmap>& list = SmoothingPictures(centerline, m_splineBox->isChecked());
    // If the chosen list is empty, the label keeps its last picture.
    if (list.empty())
        return;
    // Smoothing is on here, so the index is at least 0, and the clamp above keeps it in range.
    m_smoothPic->setPixmap(list[size_t(SmoothingPictureIndex())]);
}

void QSPP3AdvancedMode::CatchLimitWidthFromSlider(int value)
{
    m_widthSpin->setValue(value);
}

void QSPP3AdvancedMode::CatchLimitWidthFromSpinBox(int value)
{
    m_widthSlider->setValue(value);
}

void QSPP3AdvancedMode::CatchSmoothFromSlider(int value)
{
    // For example, step 137 gives 1.37. The spin's signal then sets the slider to 137, which is no
    // change.
    m_toleranceSpin->setValue(value / 100.0);
    RefreshSmoothingPicture();
}

void QSPP3AdvancedMode::CatchSmoothFromSpinBox(double value)
{
    // Both sides refresh the picture, so it follows whichever control the user moved.
    m_toleranceSlider->setValue(ToSlider(value, 100.0));
    RefreshSmoothingPicture();
}

void QSPP3AdvancedMode::CatchRemovedBridgeLengthFromSlider(int value)
{
    // Tenths of a pixel: step 25 gives 2.5.
    m_bridgeSpin->setValue(value / 10.0);
}

void QSPP3AdvancedMode::CatchRemovedBridgeLengthFromSpinBox(double value)
{
    // Same scale of ten: 2.5 becomes step 25.
    m_bridgeSlider->setValue(ToSlider(value, 10.0));
}

void QSPP3AdvancedMode::CatchRemovedDeadEndFromSlider(int value)
{
    m_deadEndSpin->setValue(value / 10.0);
}

void QSPP3AdvancedMode::CatchRemovedDeadEndFromSpinBox(double value)
{
    // Same scale of ten as the bridge pair.
    m_deadEndSlider->setValue(ToSlider(value, 10.0));
}

void QSPP3AdvancedMode::CatchContourMergeDistFromSlider(int value)
{
    m_mergeSpin->setValue(value / 10.0);
}

void QSPP3AdvancedMode::CatchContourMergeDistFromSpinBox(double value)
{
    // Same scale of ten, over the merge slider's 0 to 300.
    m_mergeSlider->setValue(ToSlider(value, 10.0));
}

void QSPP3AdvancedMode::CatchRemovedMinAngleFromSlider(int value)
{
    // Whole degrees, so the value passes through unchanged.
    m_angleSpin->setValue(value);
}

void QSPP3AdvancedMode::CatchRemovedMinAngleFromSpinBox(int value)
{
    m_angleSlider->setValue(value);
}

void QSPP3AdvancedMode::CatchMinArcLengthFromSlider(int value)
{
    // Whole pixels on both controls, 0 to 100.
    m_arcLengthSpin->setValue(value);
}

void QSPP3AdvancedMode::CatchMinArcLengthFromSpinBox(int value)
{
    m_arcLengthSlider->setValue(value);
}

void QSPP3AdvancedMode::OnVectorizeMethod()
{
    const bool centerline = m_centerlineRadio->isChecked();
    // These four groups apply only to centerline tracing; they are disabled and hidden for
    // outline.
    for (QGroupBox* group : {m_widthGroup, m_smartGroup, m_arcGroup, m_orthoGroup}) {
        group->setEnabled(centerline);
        group->setVisible(centerline);
    }
    // The snap group is disabled and hidden whatever the method; its values reach the record only
    // through the touch flags.
    m_snapGroup->setEnabled(false);
    m_snapGroup->setVisible(false);
    RefreshSmoothingPicture();
    m_centerlinePic->setPixmap(centerline ? m_centerlineOn : m_centerlineOff);
    m_outlinePic->setPixmap(centerline ? m_outlineOff : m_outlineOn);
    // The same constant argument is sent for both methods.
    emit SignalVectorizeMethodChanged(3);
}

void QSPP3AdvancedMode::OnSmoothing()
{
    const bool on = m_smoothGroup->isChecked();
    // The spline box, picture and tolerance controls can be used only while smoothing is on.
    m_splineBox->setEnabled(on);
    m_smoothPic->setEnabled(on);
    m_toleranceSlider->setEnabled(on);
    m_toleranceSpin->setEnabled(on);
    RefreshSmoothingPicture();
}

void QSPP3AdvancedMode::OnSpline()
{
    RefreshSmoothingPicture();
}

void QSPP3AdvancedMode::OnOrthoLineCorrection()
{
    // The checked state alone picks the on or off pixmap.
    m_orthoPic->setPixmap(m_orthoBox->isChecked() ? m_orthoOn : m_orthoOff);
}

void QSPP3AdvancedMode::CatchPresetChanged(int)
{
    CVecSettings& settings = AppSettings();
    const QString name = m_presetBox->GetCurrentPreset();
    // A non-zero return from LoadPreset counts as failure; the warning shows the preset name and
    // the settings' last error text.
    if (settings.LoadPreset(&settings.CurrentOptions, name) != 0) {
        // The options stay as they were; so must the box, or it would name a preset
        // that is not in use.
        PanelMessage(this, QMessageBox::Warning, QStringLiteral("Quillforge"),
                     QStringLiteral("The preset \"%1\" could not be read.\n%2").arg(name, settings.LastPresetError),
                     QMessageBox::Ok);
    }
    // Runs after a failure too. SetOptions selects the preset the record names, which moves the
    // box back to the preset in use.
    m_options = settings.CurrentOptions;
    SetOptions(m_options);
}

void QSPP3AdvancedMode::OnPresetSaveToBtn()
{
    // Reads the controls first, so the dialog is handed m_options with the current edits.
    GetOptions(&m_options);
    const auto dialog = std::make_unique<QSavePresetDlg>(&m_options, this);
    // Only an accepted dialog copies the record into the settings' current options.
    if (PanelRunDialog(dialog.get()) == QDialog::Accepted)
        AppSettings().CurrentOptions = m_options;
    // The preset list is refilled whatever the result, then SetOptions shows m_options together
    // with the preset it names.
    m_presetBox->FillPresets();
    SetOptions(m_options);
}
