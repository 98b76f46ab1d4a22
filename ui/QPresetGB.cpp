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
    ShowPreset(QString::fromStdString(settings.CurrentOptions.PresetName));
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
    ShowPreset(name);
    m_combo->blockSignals(wasBlocked);
}

void QPresetGB::ShowPreset(const QString& name)
{
    // A name that is not listed (a preset not yet or not written) shows no item: left on
    // the previous one, the box would name a preset not in use, and choosing that one
    // would not load it, since it would already be the current item.
    m_combo->setCurrentIndex(m_combo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
}
