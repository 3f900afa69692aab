#pragma once

// The whole run: prompt, one number, three result lines, the closing line.
// Returns after everything has been written; a failure never returns.
void RunDialogue();

// For the failure report: writes out what waits in the output buffer, and
// takes (reads and clears) the pending input/output error code.
void WriteOutPending();
int TakeErrorCode();
