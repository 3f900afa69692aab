#include "dialogue.h"
#include "extended.h"
#include "platform.h"

int main()
{
    // Before anything else: the 64-bit Windows starts a process with the x87
    // unit's 53-bit mantissa, which would change the results.
    SetUpExtendedArithmetic();
    StartProcess();
    RunDialogue();
    EndProcess(0);
}
