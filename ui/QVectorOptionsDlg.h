#pragma once
// Edits the colours and display flags with which the vector views paint. Changes reach
// the settings object only through Apply or OK.
#include <QColor>
#include <QDialog>

class CVecSettings;
class QCheckBox;
class QColorButton;
class QGridLayout;
class QGroupBox;
class QPushButton;

class QVectorOptionsDlg : public QDialog
{
    Q_OBJECT

public:
    explicit QVectorOptionsDlg(QWidget* parent);

    void LoadFromSettings(const CVecSettings& settings);

    // The eleven colour buttons in the order of their settings: raster foreground and
    // background, view background, polyline, closed polyline, selected polyline, nodes,
    // end nodes, arc, circle, izoline.
    enum ColourIndex
    {
        RasterFg,
        RasterBg,
        ViewBg,
        Poly,
        ClosedPoly,
        SelPoly,
        Node,
        EndNode,
        Arc,
        Circle,
        Izoline,
        ColourCount
    };
    QColorButton* ColourButton(int index) const { return m_buttons[index]; }
    QCheckBox* NativePolylinesBox() const { return m_nativePolylines; }
    QCheckBox* NativePolygonesBox() const { return m_nativePolygones; }
    QCheckBox* FrameBox() const { return m_frame; }

signals:
    // The settings object holds new view colours; the views have been asked to repaint.
    void SignalSettingsApplied();

public slots:
    void OnOK();
    void OnApply();
    void OnDefault();
    void OnIsNativePolylinesColors();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QGridLayout* m_vectorsGrid = nullptr;
    QCheckBox* m_nativePolylines = nullptr;
    QCheckBox* m_nativePolygones = nullptr;
    QCheckBox* m_frame = nullptr;
    QColorButton* m_buttons[ColourCount] = {};
    QColor m_colours[ColourCount];
};
