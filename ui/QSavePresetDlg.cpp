/*
 * Runs the save-preset dialog against the app settings' preset list. FillList reloads the names
 * from the preset files and marks the predefined ones. Picking a list item copies its name into
 * the edit. OK checks the name, confirms any overwrite and has the settings save the caller's
 * options record under that name. Delete removes the selected preset file after a confirmation,
 * then refills the list. The OK button is enabled only while the name is not empty, and Delete
 * only while an item is selected.
 */
#include "ui/QSavePresetDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/CAppSettings.h"
#include "engine/CVecOptions.h"
#include "app/PresetFile.h"
#include "ui/PanelPrompt.h"
#include "ui/QPresetListWidget.h"

namespace
{
// The title of every question and warning box this dialog opens.
const char* const kTitle = "Quillforge";
}

QSavePresetDlg::QSavePresetDlg(CVecOptions* options, QWidget* parent) : QDialog(parent), m_options(options)
{
    m_layout = new QGridLayout(this);
    m_selectLabel = new QLabel(QStringLiteral("Select one preset:"), this);
    m_deleteButton = new QPushButton(QStringLiteral("Delete"), this);
    m_list = new QPresetListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_nameLabel = new QLabel(QStringLiteral("Preset name:"), this);
    m_nameEdit = new QLineEdit(this);
    m_buttonRow = new QHBoxLayout();
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_okButton->setAutoDefault(true);
    m_okButton->setDefault(true);
    m_buttonRow->addStretch(50);
    m_buttonRow->addWidget(m_okButton);
    m_buttonRow->addWidget(m_cancelButton);
    m_buttonRow->addStretch(50);

    m_layout->addWidget(m_selectLabel, 0, 0);
    m_layout->addWidget(m_deleteButton, 0, 1);
    m_layout->setColumnStretch(0, 100);
    m_layout->addWidget(m_list, 1, 0, 1, 2);
    m_layout->addWidget(m_nameLabel, 2, 0);
    m_layout->addWidget(m_nameEdit, 3, 0, 1, 2);
    m_layout->addLayout(m_buttonRow, 4, 0, 1, 2);

    // With no options record the name starts empty, so OK stays disabled until a name is typed or
    // picked.
    const QString name = m_options != nullptr ? QString::fromStdString(m_options->PresetName) : QString();
    // The list is filled before any signal is connected, and FillList blocks the list's signals
    // itself, so filling it never writes into the name edit.
    FillList(name);

    connect(m_list, SIGNAL(currentItemChanged(QListWidgetItem*, QListWidgetItem*)), this,
            SLOT(CatchCurrentItemChanged(QListWidgetItem*, QListWidgetItem*)));
    connect(m_list, SIGNAL(itemSelectionChanged()), this, SLOT(CatchItemSelectionChanged()));
    connect(m_list, SIGNAL(itemDoubleClicked(QListWidgetItem*)), this, SLOT(OnOK()));
    connect(m_deleteButton, SIGNAL(clicked()), this, SLOT(OnDelete()));
    connect(m_okButton, SIGNAL(clicked()), this, SLOT(OnOK()));
    connect(m_cancelButton, SIGNAL(clicked()), this, SLOT(reject()));
    connect(m_nameEdit, SIGNAL(textChanged(const QString&)), this, SLOT(CatchPresetNameChanged()));

    // An empty name leaves the edit unchanged and emits no textChanged, so the OK state is also
    // set directly on the next line.
    m_nameEdit->setText(name);
    CatchPresetNameChanged();
    // FillList may have selected the current preset; clearing the selection here keeps Delete off
    // until the user picks an item.
    m_list->clearSelection();
    // Delete acts on the selected preset: with none selected there is nothing to delete.
    CatchItemSelectionChanged();
    m_nameEdit->setFocus();
    m_nameEdit->selectAll();
}

void QSavePresetDlg::FillList(const QString& nameToSelect)
{
    // Without the blocker, clear() and setCurrentItem would emit currentItemChanged and overwrite
    // the name already in the edit.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    CVecSettings& settings = AppSettings();
    settings.UpdatePresetList();
    for (const QString& name : settings.PresetNames) {
        // The mark is only added to the shown text, for example "Logo" becomes "Logo
        // (predefined)"; NameOfItem strips it again to get the file name.
        const QString text = settings.IsPresetPredefined(name) ? name + m_predefinedMark : name;
        auto* item = new QListWidgetItem(text, m_list);
        // An empty name matches nothing, so the FillList() call after a delete leaves no item
        // current.
        if (!nameToSelect.isEmpty() && nameToSelect == name)
            m_list->setCurrentItem(item, QItemSelectionModel::Select);
    }
}

QString QSavePresetDlg::NameOfItem(const QListWidgetItem* item) const
{
    if (item == nullptr)
        return QString();
    QString text = item->text();
    // Every occurrence of the mark is removed, case-sensitively, so "Logo (predefined)" gives
    // "Logo".
    return text.remove(m_predefinedMark, Qt::CaseSensitive);
}

void QSavePresetDlg::CatchCurrentItemChanged(QListWidgetItem* current, QListWidgetItem*)
{
    // The current item is null while the list is being cleared; the edit then keeps its text.
    if (current == nullptr)
        return;
    m_nameEdit->setText(NameOfItem(current));
}

void QSavePresetDlg::CatchItemSelectionChanged()
{
    m_deleteButton->setEnabled(!m_list->selectedItems().isEmpty());
}

void QSavePresetDlg::CatchPresetNameChanged()
{
    m_okButton->setEnabled(!m_nameEdit->text().isEmpty());
}

int QSavePresetDlg::Ask(const QString& text)
{
    return PanelMessage(this, QMessageBox::Question, QLatin1String(kTitle), text,
                        QMessageBox::Yes | QMessageBox::No);
}

void QSavePresetDlg::Warn(const QString& text)
{
    PanelMessage(this, QMessageBox::Warning, QLatin1String(kTitle), text, QMessageBox::Ok);
}

void QSavePresetDlg::OnDelete()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    const QString name = NameOfItem(selected.first());
    if (Ask(QStringLiteral("\"%1\" set of parameters will be deleted. Delete it?").arg(name)) != QMessageBox::Yes)
        return;
    // Any nonzero result from DeletePresetFile counts as a failure.
    if (AppSettings().DeletePresetFile(name) != 0)
        Warn(QStringLiteral("The \"%1\" set of parameters could not be deleted.").arg(name));
    // The list shows what is on disk, whatever the outcome.
    FillList();
    CatchItemSelectionChanged();
}

void QSavePresetDlg::OnOK()
{
    const QString name = m_nameEdit->text();
    // A double-click on a list item reaches here even while the OK button is disabled, so the
    // empty name is checked again.
    if (m_options == nullptr || name.isEmpty())
        return;
    if (!IsValidPresetName(name)) {
        Warn(QStringLiteral("\"%1\" cannot be used as a preset name.").arg(name));
        return;
    }
    CVecSettings& settings = AppSettings();
    // The names are read again from the files, so the overwrite check sees the preset files as
    // they are now, not as they were when the list was filled.
    settings.UpdatePresetList();
    // The match is exact and case-sensitive. Answering No returns with the dialog still open and
    // the record unchanged.
    for (const QString& existing : settings.PresetNames) {
        if (existing != name)
            continue;
        const QString question =
            QStringLiteral("\"%1\" set of parameters is already exists. Overwrite it?").arg(name);
        if (Ask(question) != QMessageBox::Yes)
            return;
    }
    // The copy is taken before the name and the predefined flag change, so a failed save can put
    // the record back.
    const CVecOptions before = *m_options;
    m_options->IsPredefined = false;
    m_options->PresetName = name.toStdString();
    if (settings.SavePreset(*m_options, name) != 0) {
        // The caller's record stays as it was; the user may try another name or cancel.
        *m_options = before;
        Warn(QStringLiteral("The preset could not be saved.\n%1").arg(settings.LastPresetError));
        // The list is read again from the files, and the typed name is made current if it is among
        // them.
        FillList(name);
        return;
    }
    // The dialog is accepted only after a successful save, so the caller then finds the record
    // renamed and no longer predefined.
    accept();
}
