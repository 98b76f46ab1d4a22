// The window's modal prompts: file dialogs, message boxes and dialogs. Everything the
// window asks the user passes through these, so a test can stand in for the user.
#include <QDialog>
#include <QFileInfo>
#include <QSettings>
#include <memory>

#include "ui/MainWindow.h"
#include "ui/QVecOptionsDXFDlg.h"

MainWindow::FileDialogAnswer MainWindow::RunFileDialog(const FileDialogRequest& request)
{
    QFileDialog dialog(this, request.caption, request.directory, request.filter);
    dialog.setOptions(request.options);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.state.isEmpty())
        dialog.restoreState(request.state);
    // The state brings back the folder of the last time this dialog was used; the place
    // asked for (the last file opened, or the name offered) wins.
    if (!request.directory.isEmpty())
    {
        if (QFileInfo(request.directory).isDir())
            dialog.setDirectory(request.directory);
        else
            dialog.selectFile(request.directory);
    }

    // A name typed without a suffix gets the one of the filter shown, so the overwrite
    // question is asked about the file that will be written.
    const QStringList filters = request.filter.split(QStringLiteral(";;"));
    const QStringList suffixes = request.filterSuffixes;
    auto suffixFor = [filters, suffixes](const QString& filter) {
        const int index = filters.indexOf(filter);
        return index >= 0 && index < suffixes.size() ? suffixes[index] : QString();
    };
    if (!suffixes.isEmpty())
    {
        dialog.setDefaultSuffix(suffixFor(dialog.selectedNameFilter()));
        QFileDialog* dialogPtr = &dialog;
        connect(&dialog, &QFileDialog::filterSelected, &dialog,
                [dialogPtr, suffixFor](const QString& filter) { dialogPtr->setDefaultSuffix(suffixFor(filter)); });
    }

    FileDialogAnswer answer;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return answer;
    answer.fileName = dialog.selectedFiles().first();
    answer.selectedFilter = dialog.selectedNameFilter();
    answer.state = dialog.saveState();
    return answer;
}

int MainWindow::RunMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                              QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, text, buttons, this);
    return box.exec();
}

int MainWindow::RunDialog(QDialog* dialog)
{
    return dialog->exec();
}

MainWindow::FileDialogAnswer MainWindow::AskFileName(FileDialogRequest request, const QString& stateKey)
{
    QSettings settings;
    request.state = settings.value(stateKey).toByteArray();
    FileDialogAnswer answer = RunFileDialog(request);
    if (answer.fileName.isEmpty())
        return answer;
    settings.setValue(stateKey, answer.state);
    return answer;
}

bool MainWindow::askDxfOptions()
{
    const auto dialog = std::make_unique<QVecOptionsDXFDlg>(this);
    return RunDialog(dialog.get()) == QDialog::Accepted;
}
