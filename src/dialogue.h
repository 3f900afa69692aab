#pragma once

// The whole run: prompt, one number, three result lines, the closing line.
// Returns after everything has been written; a failure never returns.
void RunDialogue();
