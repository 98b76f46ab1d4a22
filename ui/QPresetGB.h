#pragma once
// The page box that lists the stored presets and offers to save the page's values as one.
#include <QGroupBox>
#include <QString>

class QComboBox;
class QGridLayout;
class QPushButton;
class QSPP;

class QPresetGB : public QGroupBox
{
    Q_OBJECT

public:
    explicit QPresetGB(QSPP* page);

    // Lists the settings object's preset names and shows the current options' preset.
    // The page hears of no change meanwhile. Returns 0.
    int FillPresets();
    QString GetCurrentPreset() const;
    // Shows the named preset without telling the page.
    void SetCurrentPreset(const QString& name);

    QComboBox* Combo() const { return m_combo; }
    QPushButton* SaveToButton() const { return m_saveToButton; }

private:
    void ShowPreset(const QString& name);

    QGridLayout* m_layout = nullptr;
    QComboBox* m_combo = nullptr;
    QPushButton* m_saveToButton = nullptr;
};
