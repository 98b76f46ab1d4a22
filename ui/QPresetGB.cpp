#include "ui/QPresetGB.h"

#include <QComboBox>
#include <QGridLayout>
#include <QPushButton>

#include "app/CAppSettings.h"
#include "ui/QSPP.h"

QPresetGB::QPresetGB(QSPP* page) : QGroupBox(page)
{
    setTitle(QStringLiteral("Select all values to recommended for:"));
    m_layout = new QGridLayout(this);
    m_combo = new QComboBox(this);
    m_layout->addWidget(m_combo, 0, 0);
    FillPresets();
    connect(m_combo, SIGNAL(currentIndexChanged(int)), page, SLOT(CatchPresetChanged(int)));
    m_saveToButton = new QPushButton(QStringLiteral("Save To..."), this);
    m_layout->addWidget(m_saveToButton, 0, 1);
    connect(m_saveToButton, SIGNAL(clicked()), page, SLOT(OnPresetSaveToBtn()));
    hide();
}

int QPresetGB::FillPresets()
{
    const bool wasBlocked = m_combo->blockSignals(true);
    m_combo->clear();
    const CVecSettings& settings = AppSettings();
    for (const QString& name : settings.PresetNames)
        m_combo->addItem(QIcon(), name);
    m_combo->setCurrentText(QString::fromStdString(settings.CurrentOptions.PresetName));
    m_combo->blockSignals(wasBlocked);
    return 0;
}

QString QPresetGB::GetCurrentPreset() const
{
    return m_combo->currentText();
}

void QPresetGB::SetCurrentPreset(const QString& name)
{
    const bool wasBlocked = m_combo->blockSignals(true);
    m_combo->setCurrentText(name);
    m_combo->blockSignals(wasBlocked);
}
