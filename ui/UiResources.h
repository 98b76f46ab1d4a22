#pragma once
// The compiled-in pictures and the style sheet of the user interface.
#include <QString>

// Registers the interface's resource bundle (safe to call any number of times). The
// widgets that show a resource call it, so a program that links the library statically
// always carries the bundle.
void EnsureUiResources();

// The style sheet of the option dialogs, from the resources (empty when missing).
QString DialogStyleSheet();
