/*
 * Each hook lives in a function-local static created on first use. A prompt goes to its hook when
 * one is set, else to the main window's own prompt through g_pMainWindow, else it runs a message
 * box or exec() itself.
 */
#include "ui/PanelPrompt.h"

#include <QDialog>

#include "ui/MainWindow.h"

namespace
{
PanelMessageHook& MessageHook()
{
    static PanelMessageHook hook;
    return hook;
}

PanelDialogHook& DialogHook()
{
    static PanelDialogHook hook;
    return hook;
}
}  // namespace

void SetPanelMessageHook(PanelMessageHook hook)
{
    // Moving in an empty function clears the hook, so later prompts fall through to the window
    // again.
    MessageHook() = std::move(hook);
}

void SetPanelDialogHook(PanelDialogHook hook)
{
    DialogHook() = std::move(hook);
}

int PanelMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                 QMessageBox::StandardButtons buttons)
{
    if (MessageHook())
        return MessageHook()(icon, title, text, buttons);
    if (g_pMainWindow != nullptr)
        return g_pMainWindow->RunMessageBox(icon, title, text, buttons);
    // The parent widget is used only here, when there is neither a hook nor a main window.
    QMessageBox box(icon, title, text, buttons, parent);
    return box.exec();
}

int PanelRunDialog(QDialog* dialog)
{
    if (DialogHook())
        return DialogHook()(dialog);
    if (g_pMainWindow != nullptr)
        return g_pMainWindow->RunDialog(dialog);
    return dialog->exec();
}
