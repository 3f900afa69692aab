#pragma once

// The console: standard input and standard output as the dialogue uses
// them, each through a buffer of its own, standard error for the report, and
// the pending input/output error code that a failing console operation leaves
// for the statement's check. The streams attach on their first use, through
// the platform layer.

#include <cstddef>
#include <string_view>

inline constexpr int kEndOfInput = -1;

// Standard input: the next byte without consuming it, or kEndOfInput at the
// end of the input, at a Ctrl+Z byte (26, never consumed), or after a failed
// request, which leaves its error code pending (the next call asks again).
int PeekByte();
void ConsumeByte();

// Standard output: the bytes go into the buffer; a full buffer is written
// out at once, a failure leaving its error code pending.
void Append(const char* bytes, size_t count);
inline void WriteText(std::string_view text) { Append(text.data(), text.size()); }

// The end of a statement's output: a character device gets what the
// statement wrote now; for anything else it stays in the buffer.
void PushToCharacterDevice();

// The final write-out, to any kind of output: what waits in the buffer is
// written, at the end of the run and before a failure report.
void WriteOutPending();

// Standard error: the bytes are written at once, unbuffered; a failure
// leaves no error code, since the report that writes there is the run's end.
void WriteError(const char* bytes, size_t count);

// The pending error code (0: none): set by a failing operation or by the
// dialogue (for a number it cannot read), taken (read and cleared) by the
// dialogue's check after each statement. Its test and its taking are inline,
// so that the check compiles to a few instructions in the statement's own
// code.
extern int pendingErrorCode;
inline void SetErrorCode(int code) { pendingErrorCode = code; }
inline int TakeErrorCode()
{
    const int code = pendingErrorCode;
    pendingErrorCode = 0;
    return code;
}

// A run starts from the console of a fresh process: both streams unattached,
// no error code pending.
void ResetConsole();
