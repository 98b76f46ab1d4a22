/*
 * Sets only LC_NUMERIC to "C" and leaves the other locale categories unchanged.
 */
#include "app/NumericLocale.h"

#include <clocale>

void UseClassicNumericLocale() { std::setlocale(LC_NUMERIC, "C"); }
