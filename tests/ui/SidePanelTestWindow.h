#pragma once
// A main window whose prompts the side-panel tests answer: message boxes are recorded and
// answered from a queue (else Yes or Ok), file dialogs take queued file names, and modal
// dialogs are handed to a callback that plays the user.
#include <QDialog>
#include <QQueue>
#include <QString>
#include <functional>
#include <vector>

#include "ui/MainWindow.h"

struct PanelTestMessage
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

class SidePanelTestWindow : public MainWindow
{
public:
    using MainWindow::MainWindow;

    FileDialogAnswer RunFileDialog(const FileDialogRequest&) override
    {
        FileDialogAnswer answer;
        if (!fileAnswers.isEmpty())
            answer.fileName = fileAnswers.dequeue();
        answer.selectedFilter = QStringLiteral("Autocad DXF Files (*.dxf)");
        return answer;
    }

    int RunMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                      QMessageBox::StandardButtons buttons) override
    {
        messages.push_back({icon, title, text});
        if (!messageAnswers.isEmpty())
            return messageAnswers.dequeue();
        return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    }

    int RunDialog(QDialog* dialog) override
    {
        dialogClasses.push_back(QString::fromLatin1(dialog->metaObject()->className()));
        if (!playDialog)
            return QDialog::Rejected;
        return playDialog(dialog);
    }

    QQueue<QString> fileAnswers;
    QQueue<int> messageAnswers;
    std::vector<PanelTestMessage> messages;
    std::vector<QString> dialogClasses;
    std::function<int(QDialog*)> playDialog;
};
