#include "dialogue.h"
#include "platform.h"

int main()
{
    StartProcess();
    RunDialogue();
    EndProcess(0);
}
