#pragma once
// The side panel's questions and modal dialogs. They go to a hook when one is installed
// (tests answer there, without a modal loop), else to the main window's prompts, else to
// a plain message box or exec().
#include <QMessageBox>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

using PanelMessageHook = std::function<int(QMessageBox::Icon icon, const QString& title, const QString& text,
                                           QMessageBox::StandardButtons buttons)>;
using PanelDialogHook = std::function<int(QDialog* dialog)>;

// An empty function removes the hook.
void SetPanelMessageHook(PanelMessageHook hook);
void SetPanelDialogHook(PanelDialogHook hook);

// Answers the pressed button (QMessageBox::Yes, No, Ok...).
int PanelMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                 QMessageBox::StandardButtons buttons);
// Runs a modal dialog; answers QDialog::Accepted or Rejected.
int PanelRunDialog(QDialog* dialog);
