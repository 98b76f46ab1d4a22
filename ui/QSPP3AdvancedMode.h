/*
 * Declares the options page: its control groups, the slider and spin slot pairs that mirror each
 * other, and accessors to every control. SetOptions and GetOptions move values between a
 * CVecOptions record and the controls. The show and hide handlers call them with m_options, and
 * the two preset slots override base slots to reload or save that record.
 */
#pragma once
// The vectorisation options page. It keeps its own copy of the options record: showing
// the page fills the controls from the copy, hiding it reads them back. The side panel
// takes the copy into the settings object's current options when the user moves on.
#include <QPixmap>
#include <vector>

#include "engine/CVecOptions.h"
#include "ui/QSPP.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QExtLabel;
class QGridLayout;
class QGroupBox;
class QHideEvent;
class QLabel;
class QRadioButton;
class QShowEvent;
class QSlider;
class QSliderWithPic;
class QSpinBox;

// Widgets are created as children of the page and its groups, so Qt deletes them with the page;
// the pixmaps, picture lists and the options record are held by value.
class QSPP3AdvancedMode : public QSPP
{
    Q_OBJECT

public:
    QSPP3AdvancedMode(MainWindow* mainWindow, QWidget* parent = nullptr);

    // Writes every control, including the hidden snap controls, clears the snap touch flags, and
    // refreshes the image info and preset list.
    void SetOptions(const CVecOptions& options);
    // Copies control values into *out. Snap fields are copied only if the user touched them,
    // fields the page has no control for are left as they are, and a null pointer does nothing.
    void GetOptions(CVecOptions* out);

    // A change made through this reference reaches the controls only at the next program-made show
    // or SetOptions call.
    CVecOptions& Options() { return m_options; }

    // Controls, for the panel and tests.
    QRadioButton* CenterlineRadio() const { return m_centerlineRadio; }
    QRadioButton* OutlineRadio() const { return m_outlineRadio; }
    QExtLabel* CenterlinePicture() const { return m_centerlinePic; }
    QExtLabel* OutlinePicture() const { return m_outlinePic; }
    QGroupBox* SmoothingGroup() const { return m_smoothGroup; }
    QCheckBox* SplineBox() const { return m_splineBox; }
    QLabel* SmoothingPicture() const { return m_smoothPic; }
    QSlider* ToleranceSlider() const { return m_toleranceSlider; }
    QDoubleSpinBox* ToleranceSpin() const { return m_toleranceSpin; }
    QGroupBox* WidthGroup() const { return m_widthGroup; }
    QSliderWithPic* WidthSlider() const { return m_widthSlider; }
    QSpinBox* WidthSpin() const { return m_widthSpin; }
    QLabel* WidthPicture() const { return m_widthPic; }
    QGroupBox* SmartTraceGroup() const { return m_smartGroup; }
    QSliderWithPic* BridgeSlider() const { return m_bridgeSlider; }
    QDoubleSpinBox* BridgeSpin() const { return m_bridgeSpin; }
    QLabel* BridgePicture() const { return m_bridgePic; }
    QSliderWithPic* DeadEndSlider() const { return m_deadEndSlider; }
    QDoubleSpinBox* DeadEndSpin() const { return m_deadEndSpin; }
    QLabel* DeadEndPicture() const { return m_deadEndPic; }
    QSliderWithPic* MergeSlider() const { return m_mergeSlider; }
    QDoubleSpinBox* MergeSpin() const { return m_mergeSpin; }
    QLabel* MergePicture() const { return m_mergePic; }
    QGroupBox* ArcGroup() const { return m_arcGroup; }
    QSliderWithPic* AngleSlider() const { return m_angleSlider; }
    QSpinBox* AngleSpin() const { return m_angleSpin; }
    QLabel* AnglePicture() const { return m_anglePic; }
    QSliderWithPic* ArcLengthSlider() const { return m_arcLengthSlider; }
    QSpinBox* ArcLengthSpin() const { return m_arcLengthSpin; }
    QLabel* ArcLengthPicture() const { return m_arcLengthPic; }
    QGroupBox* OrthoGroup() const { return m_orthoGroup; }
    QCheckBox* OrthoBox() const { return m_orthoBox; }
    QLabel* OrthoPicture() const { return m_orthoPic; }
    QGroupBox* SnapGroup() const { return m_snapGroup; }
    QSpinBox* GridStepSpin() const { return m_gridStepSpin; }
    QComboBox* UnitsCombo() const { return m_unitsCombo; }

    // The smoothing picture list for a method and spline choice (all four kept apart).
    const std::vector<QPixmap>& SmoothingPictures(bool centerline, bool spline) const;
    // The picture the smoothing label should show now, and its list index (-1 for the
    // "off" picture).
    int SmoothingPictureIndex() const;

signals:
    // Emitted by OnVectorizeMethod on every method change.
    void SignalVectorizeMethodChanged(int page);

public slots:
    // Slider and spin slot pairs set each other: integers one to one, the tolerance in hundredths,
    // and the three Smart Trace lengths in tenths.
    void CatchLimitWidthFromSlider(int value);
    void CatchLimitWidthFromSpinBox(int value);
    // Both tolerance slots also refresh the smoothing picture.
    void CatchSmoothFromSlider(int value);
    void CatchSmoothFromSpinBox(double value);
    void CatchRemovedBridgeLengthFromSlider(int value);
    void CatchRemovedBridgeLengthFromSpinBox(double value);
    void CatchRemovedDeadEndFromSlider(int value);
    void CatchRemovedDeadEndFromSpinBox(double value);
    void CatchContourMergeDistFromSlider(int value);
    void CatchContourMergeDistFromSpinBox(double value);
    void CatchRemovedMinAngleFromSlider(int value);
    void CatchRemovedMinAngleFromSpinBox(int value);
    void CatchMinArcLengthFromSlider(int value);
    void CatchMinArcLengthFromSpinBox(int value);
    // Shows or hides the centerline-only groups and swaps the method pictures; SetOptions also
    // calls it, because programmatic checks emit no clicked.
    void OnVectorizeMethod();
    // Enables or disables the smoothing controls to match the group's checked state.
    void OnSmoothing();
    void OnSpline();
    void OnOrthoLineCorrection();
    // Loads the chosen preset into the settings' current options and refills the page, warning if
    // the preset cannot be read.
    void CatchPresetChanged(int index) override;
    // Reads the controls, runs the save dialog on m_options, and adopts the record as current only
    // if the dialog is accepted.
    void OnPresetSaveToBtn() override;

protected:
    // Shows and hides from the window system are ignored; only program-made ones fill from or save
    // to m_options.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    // The hidden snap controls are written back only once the user has touched them.
    void OnSnapTouched();
    void OnGridStepTouched();
    void OnUnitsTouched();

private:
    void BuildMethodGroup();
    void BuildSmoothingGroup();
    void BuildWidthGroup();
    void BuildSmartTraceGroup();
    void BuildArcGroup();
    void BuildOrthoGroup();
    void BuildSnapGroup();
    // Picks the smoothing picture from the method, smoothing and spline states and the tolerance.
    void RefreshSmoothingPicture();
    // Fills the snap controls with their signals blocked, then clears the three touch flags.
    void ShowSnapValues(const CVecOptions& options);

    QGroupBox* m_methodGroup = nullptr;
    QGridLayout* m_methodGrid = nullptr;
    QExtLabel* m_centerlinePic = nullptr;
    // Checked and unchecked pictures for the centerline choice.
    QPixmap m_centerlineOn, m_centerlineOff;
    QExtLabel* m_outlinePic = nullptr;
    QPixmap m_outlineOn, m_outlineOff;
    QRadioButton* m_centerlineRadio = nullptr;
    QRadioButton* m_outlineRadio = nullptr;

    QGroupBox* m_smoothGroup = nullptr;
    QGridLayout* m_smoothGrid = nullptr;
    QCheckBox* m_splineBox = nullptr;
    QLabel* m_smoothPic = nullptr;
    // Smoothing pictures indexed by tolerance position, loaded with 10, 11, 10 and 10 entries.
    std::vector<QPixmap> m_centPics, m_centSplinePics, m_outPics, m_outSplinePics;
    // Off pictures for centerline and outline.
    QPixmap m_smoothOffCent, m_smoothOffOut;
    // Steps 75 to 300 in hundredths, mirroring the tolerance spin.
    QSlider* m_toleranceSlider = nullptr;
    QDoubleSpinBox* m_toleranceSpin = nullptr;

    QGroupBox* m_widthGroup = nullptr;
    QGridLayout* m_widthGrid = nullptr;
    QLabel* m_widthLabel = nullptr;
    // Range 1 to 64, mirroring the width spin one to one.
    QSliderWithPic* m_widthSlider = nullptr;
    QSpinBox* m_widthSpin = nullptr;
    QLabel* m_widthPic = nullptr;

    QGroupBox* m_smartGroup = nullptr;
    QGridLayout* m_smartGrid = nullptr;
    QLabel* m_bridgeLabel = nullptr;
    // Steps in tenths of a pixel; 0 to 100 here and for dead-end, 0 to 300 for merge.
    QSliderWithPic* m_bridgeSlider = nullptr;
    QDoubleSpinBox* m_bridgeSpin = nullptr;
    QLabel* m_bridgePic = nullptr;
    QLabel* m_deadEndLabel = nullptr;
    QSliderWithPic* m_deadEndSlider = nullptr;
    QDoubleSpinBox* m_deadEndSpin = nullptr;
    QLabel* m_deadEndPic = nullptr;
    QLabel* m_mergeLabel = nullptr;
    QSliderWithPic* m_mergeSlider = nullptr;
    QDoubleSpinBox* m_mergeSpin = nullptr;
    QLabel* m_mergePic = nullptr;

    QGroupBox* m_arcGroup = nullptr;
    QGridLayout* m_arcGrid = nullptr;
    QLabel* m_angleLabel = nullptr;
    // Whole degrees, 0 to 360, mirroring the angle spin.
    QSliderWithPic* m_angleSlider = nullptr;
    QSpinBox* m_angleSpin = nullptr;
    QLabel* m_anglePic = nullptr;
    QLabel* m_arcLengthLabel = nullptr;
    QSliderWithPic* m_arcLengthSlider = nullptr;
    QSpinBox* m_arcLengthSpin = nullptr;
    QLabel* m_arcLengthPic = nullptr;

    QGroupBox* m_orthoGroup = nullptr;
    QGridLayout* m_orthoGrid = nullptr;
    QCheckBox* m_orthoBox = nullptr;
    QLabel* m_orthoPic = nullptr;
    QPixmap m_orthoOn, m_orthoOff;

    QGroupBox* m_snapGroup = nullptr;
    QGridLayout* m_snapGrid = nullptr;
    QLabel* m_gridStepLabel = nullptr;
    QSpinBox* m_gridStepSpin = nullptr;
    QComboBox* m_unitsCombo = nullptr;
    // Set only by user changes and cleared by ShowSnapValues; GetOptions copies each snap field
    // only while its flag is set.
    bool m_snapTouched = false;
    bool m_gridStepTouched = false;
    bool m_unitsTouched = false;

    // The record the page edits: showEvent reads it, hideEvent and the preset slots write it, and
    // Options exposes it.
    CVecOptions m_options;
};
