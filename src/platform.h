#pragma once

// The services of the operating system that the program uses, in the few
// shapes it needs them. One implementation per operating system.

#include <cstddef>
#include <cstdint>

enum class OutputKind { Unusable, CharacterDevice, Other };
enum class StandardStream { Output, Error };

// Each function below keeps its contract in every layer: Linux, Windows,
// WebAssembly, and the fuzz build's in-memory console.

// Whether the standard input stream can be obtained at all.
bool StandardInputAvailable();

// One read request of up to size bytes from standard input, repeated where
// the system interrupted it, and where a descriptor left in non-blocking
// mode had nothing yet, once it has. Returns the count, 0 at end of input
// (a broken pipe included), or -1 with *error set to the system's error
// number.
long ReadStandardInput(unsigned char* buffer, size_t size, int* error);

// What standard output is: unusable, a character device, or anything else.
OutputKind StandardOutputKind();

// One write request of the size bytes, repeated where the system
// interrupted it, and where a descriptor left in non-blocking mode could
// take nothing yet, once it can. Returns the count written, or -1 with
// *error set to the system's error number. On Windows a WriteFile request
// that succeeds counts as the whole write, whatever count it reports: for a
// console the count is not always in bytes, so continuing after it could
// write bytes twice.
long WriteStandardStream(StandardStream stream, const unsigned char* bytes, size_t size, int* error);

// The system's error number for an input/output error (EIO), which a write
// request that makes no progress is taken as.
int InputOutputErrorNumber();

// The executable's file name without its directory, as the bytes of the
// report's encoding. Returns the length written to out (at most capacity).
size_t ExecutableName(char* out, size_t capacity);

// The code of the report's message table (error_codes.h) that a system
// error number maps to, or 0 for a number without a message there.
int NamedErrorCode(int code);

// The offset of an address in the program from the executable's load base
// (in WebAssembly, the address in the module's memory).
uint32_t ProgramOffset(const void* address);

// Process-wide set-up before the dialogue starts.
void StartProcess();

// Ends the run at once with the status: the process, or in the fuzz build
// the one input's run, which its harness catches.
[[noreturn]] void EndProcess(int status);
