#pragma once

// The whole run: prompt, one number, three result lines, the closing line.
// Returns after everything has been written; a failure never returns.
void RunDialogue();

// Gives the failure report the console to write to, as the run does first:
// for code that can fail outside a run (the fuzz targets' conversions).
void ConnectReportToConsole();
