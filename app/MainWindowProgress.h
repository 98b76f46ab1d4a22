#pragma once
// The progress callback of every vectorisation run of the document.

// Shows the percentage on the main window's progress bar; never asks the run to stop.
bool MainWindowProgress(int percent);
