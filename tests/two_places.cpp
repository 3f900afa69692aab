// Two failing places alike in all but their line: the arms of the branch
// raise the same failure with the same code, so that an optimiser or a
// linker that merged them would leave one position for both. The first byte
// of standard input chooses the arm.
#include "console.h"
#include "failure.h"
#include "platform.h"

int main()
{
    StartProcess();
    if (PeekByte() == '1')
        RaiseOverflow(FAILING_PLACE);  // tests/failing_places.py: first
    else
        RaiseOverflow(FAILING_PLACE);  // tests/failing_places.py: second
}
