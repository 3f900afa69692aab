#pragma once

// The services of the operating system that the program uses, in the few
// shapes it needs them. One implementation per operating system.

#include <cstddef>
#include <cstdint>

enum class OutputKind { Unusable, CharacterDevice, Other };
enum class StandardStream { Output, Error };

// Whether the standard input stream can be obtained at all.
bool StandardInputAvailable();

// One read request of up to size bytes from standard input. Returns the
// count, 0 at end of input (a broken pipe included), or -1 with *error set.
long ReadStandardInput(unsigned char* buffer, size_t size, int* error);

// What standard output is: unusable, a character device, or anything else.
OutputKind StandardOutputKind();

// Hands over all size bytes in one write request, continuing short writes.
// Returns false with *error set when the request fails.
bool WriteStandardStream(StandardStream stream, const unsigned char* bytes, size_t size, int* error);

// The executable's file name without its directory, as the bytes of the
// report's encoding. Returns the length written to out (at most capacity).
size_t ExecutableName(char* out, size_t capacity);

// The message of an operating-system error number that has one, or nullptr.
const char* SystemErrorMessage(int code);

// The offset of an address in the program from the executable's load base.
uint32_t ProgramOffset(const void* address);

// Process-wide set-up before the dialogue starts.
void StartProcess();

[[noreturn]] void EndProcess(int status);
