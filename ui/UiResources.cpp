/*
 * Registers the compiled-in resource bundle once and reads the option dialogs' style sheet from
 * it.
 */
#include "ui/UiResources.h"

#include <QFile>
#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void RegisterUiBundle() { Q_INIT_RESOURCE(qf_ui_resources); }

void EnsureUiResources()
{
    // The static's initialiser runs the registration on the first call only.
    static const bool registered = (RegisterUiBundle(), true);
    (void)registered;
}

QString DialogStyleSheet()
{
    // Registering first lets the resource path below resolve.
    EnsureUiResources();
    QFile file(QStringLiteral(":/styles/pagefold.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll());
}
