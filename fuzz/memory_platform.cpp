// The platform layer of the fuzz build, on the in-memory console.

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "error_codes.h"
#include "memory_console.h"
#include "platform.h"

// Answers the platform requests from one global console: a caller fills in settings and input,
// starts a run, then inspects the collected output and error. Read position and request counters
// live there too.
MemoryConsole console;

bool StandardInputAvailable() { return console.inputAvailable; }

long ReadStandardInput(unsigned char* buffer, size_t size, int* error)
{
    // Counting comes first, so requests number from 1 and a failingRead of 0 matches none; a
    // failed request consumes no input.
    if (++console.reads == console.failingRead) {
        *error = console.failureCode;
        return -1;
    }
    const size_t count = std::min({size, console.readLimit, console.inputSize - console.inputPosition});
    std::memcpy(buffer, console.input + console.inputPosition, count);
    console.inputPosition += count;
    return static_cast<long>(count);
}

OutputKind StandardOutputKind() { return console.outputKind; }

long WriteStandardStream(StandardStream stream, const unsigned char* bytes, size_t size, int* error)
{
    // Standard error is handled before the counter, so reports neither count as writes nor fail.
    if (stream == StandardStream::Error) {
        console.error.append(reinterpret_cast<const char*>(bytes), size);
        return static_cast<long>(size);
    }
    if (++console.writes == console.failingWrite) {
        *error = console.failureCode;
        return -1;
    }
    console.output.append(reinterpret_cast<const char*>(bytes), size);
    return static_cast<long>(size);
}

int InputOutputErrorNumber() { return EIO; }

size_t ExecutableName(char* out, size_t capacity)
{
    // The 1 taken off leaves out the terminating null: six bytes at most.
    const size_t count = std::min(capacity, sizeof "sphere" - 1);
    std::memcpy(out, "sphere", count);
    return count;
}

int NamedErrorCode(int code) { return code == ENOENT ? kErrorFileNotFound : 0; }

uint32_t ProgramOffset(const void* address) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)); }

void StartProcess() {}

// Control leaves by the exception, so the caller must catch it to go on.
void EndProcess(int status) { throw ProcessEnd{status}; }
