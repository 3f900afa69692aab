// The start-up of every fuzz target, as the program's main does it before the
// dialogue: the arithmetic set up and the process started. The "C" locale
// keeps the references that the targets compare with (strtold) reading the
// same syntax as the program.

#include <clocale>

#include "extended.h"
#include "platform.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUpExtendedArithmetic();
    StartProcess();
    std::setlocale(LC_ALL, "C");
    return 0;
}
