#pragma once
// A main window whose prompts are answered by the test instead of a user: file dialogs
// take queued answers, message boxes are recorded (and answered from a queue, else with
// OK, Discard or Yes), and modal dialogs are handed to a callback that plays the user and
// reports the dialog's result. Also draws the test drawing.
#include <QAbstractButton>
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QQueue>
#include <QString>
#include <functional>
#include <ostream>
#include <vector>

#include "ui/MainWindow.h"

// Readable test failures.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

struct RecordedMessage
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
};

class ScriptedMainWindow : public MainWindow
{
public:
    using MainWindow::MainWindow;

    FileDialogAnswer RunFileDialog(const FileDialogRequest& request) override
    {
        fileRequests.push_back(request);
        if (fileAnswers.isEmpty())
            return FileDialogAnswer();
        return fileAnswers.dequeue();
    }

    int RunMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                      QMessageBox::StandardButtons buttons) override
    {
        messages.push_back({icon, title, text, buttons});
        if (!messageAnswers.isEmpty())
            return messageAnswers.dequeue();
        if (buttons.testFlag(QMessageBox::Ok))
            return QMessageBox::Ok;
        // The unsaved-vectors question: a test that does not answer lets them go.
        return buttons.testFlag(QMessageBox::Discard) ? QMessageBox::Discard : QMessageBox::Yes;
    }

    int RunDialog(QDialog* dialog) override
    {
        dialogClasses.push_back(QString::fromLatin1(dialog->metaObject()->className()));
        if (!playDialog)
            return QDialog::Rejected;
        return playDialog(dialog);
    }

    // Queues an answer for the next file dialog.
    void AnswerFile(const QString& fileName, const QString& selectedFilter = QString())
    {
        FileDialogAnswer answer;
        answer.fileName = fileName;
        answer.selectedFilter = selectedFilter;
        answer.state = QByteArray("state of ") + fileName.toUtf8();
        fileAnswers.enqueue(answer);
    }

    QQueue<FileDialogAnswer> fileAnswers;
    std::vector<FileDialogRequest> fileRequests;
    QQueue<int> messageAnswers;
    std::vector<RecordedMessage> messages;
    std::vector<QString> dialogClasses;
    std::function<int(QDialog*)> playDialog;
};

// Clicks the dialog's push button with the text and answers the dialog's result.
inline int ClickButton(QDialog* dialog, const QString& text)
{
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
    {
        if (button->text() == text)
        {
            button->click();
            return dialog->result();
        }
    }
    return -1;
}

// Presses OK of whatever dialog is open.
inline int PressOk(QDialog* dialog)
{
    return ClickButton(dialog, QStringLiteral("OK"));
}

// A colour drawing on a cream background: a frame, a thick cross, a filled disc and a
// few specks of dirt, at 300 dots per inch.
inline QImage MakeTestDrawing(int width = 240, int height = 180)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(250, 246, 230));
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(20, 30, 90), 6));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(20, 20, width - 40, height - 40);
    painter.setPen(QPen(QColor(120, 10, 10), 5));
    painter.drawLine(40, 40, width - 40, height - 40);
    painter.drawLine(40, height - 40, width - 40, 40);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(10, 80, 10));
    painter.drawEllipse(QPointF(width * 0.7, height * 0.35), 14, 14);
    painter.setBrush(QColor(30, 30, 30));
    painter.drawRect(60, height - 30, 1, 1);
    painter.drawRect(width - 70, 28, 1, 1);
    painter.end();
    return image;
}
