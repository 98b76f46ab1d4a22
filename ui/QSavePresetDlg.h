#pragma once
// The dialog that stores an options record as a named preset: it lists the stored
// presets, takes a name (picked or typed), asks before replacing an existing preset and
// can delete the selected one.
#include <QDialog>
#include <QString>

class CVecOptions;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidgetItem;
class QPresetListWidget;
class QPushButton;

class QSavePresetDlg : public QDialog
{
    Q_OBJECT

public:
    // The record is the caller's; an accepted dialog has given it the chosen name.
    QSavePresetDlg(CVecOptions* options, QWidget* parent = nullptr);

    // Lists the preset files (predefined ones marked) and makes the named one current.
    void FillList(const QString& nameToSelect = QString());

    // The preset name an item stands for: its text without the predefined mark.
    QString NameOfItem(const QListWidgetItem* item) const;

    QPresetListWidget* PresetList() const { return m_list; }
    QLineEdit* NameEdit() const { return m_nameEdit; }
    QPushButton* DeleteButton() const { return m_deleteButton; }
    QPushButton* OkButton() const { return m_okButton; }
    QPushButton* CancelButton() const { return m_cancelButton; }
    const QString& PredefinedMark() const { return m_predefinedMark; }

public slots:
    void OnDelete();
    virtual void OnOK();
    void CatchCurrentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void CatchItemSelectionChanged();
    void CatchPresetNameChanged();

private:
    // The question and warning boxes of this dialog.
    int Ask(const QString& text);
    void Warn(const QString& text);

    CVecOptions* m_options = nullptr;
    QGridLayout* m_layout = nullptr;
    QLabel* m_selectLabel = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPresetListWidget* m_list = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QString m_predefinedMark = QStringLiteral(" (predefined)");
    QHBoxLayout* m_buttonRow = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
