#pragma once
// Numbers in files are written and read with '.' whatever the user's language. Qt sets
// the process locale from the environment when the application object is built, so this
// runs right after that.
void UseClassicNumericLocale();
