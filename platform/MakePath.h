#pragma once
// Joins the parts of a path again: drive, folder (a '/' is added when it lacks one),
// file name and extension (a '.' is added when it lacks one). Any part may be empty.
#include <string>

std::string MakePath(const std::string& drive, const std::string& dir, const std::string& fname,
                     const std::string& ext);
