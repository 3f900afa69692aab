// The operating-system services in WebAssembly, for two hosts of the one
// module: node, where descriptors 0-2 are the process's own, and a web page,
// where a terminal on the page is the console. The host's side is
// src/wasm_host.js, which picks the host once.
//
// Emscripten's own standard streams are not used: they fill a whole read
// request before returning, pass input through UTF-8 decoding, take every
// output for a terminal and drop output without a final line end. Under node
// the streams go through node's own file calls instead, so that pipes, files
// and terminals behave as they do for a native program, with the host's
// error numbers. The read is the one call that waits; in the page it waits
// through Asyncify, under node it returns at once without unwinding.

#include <cstring>

#include <unistd.h>

#include "error_codes.h"
#include "platform.h"

// src/wasm_host.js. Each returns a count, or a negative host error number.
extern "C" {
int sphere_host_read(unsigned char* buffer, int size);
int sphere_host_write(int descriptor, const unsigned char* bytes, int size);
// 1 for a character device, 0 for anything else, a negative error number
// when the descriptor is not open.
int sphere_host_descriptor_kind(int descriptor);
// The host system's numbers for a missing file (ENOENT) and for an
// input/output error (EIO).
int sphere_host_not_found_number();
int sphere_host_input_output_error_number();
}

namespace {

constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

// A host call's count as the platform gives it: the count, or -1 with the
// error number.
long CountOrError(int result, int* error)
{
    if (result >= 0)
        return result;
    *error = -result;
    return -1;
}

}  // namespace

// Node opens a descriptor 0-2 that the process lacks on /dev/null before the
// program starts, so this holds there.
bool StandardInputAvailable()
{
    return sphere_host_descriptor_kind(0) >= 0;
}

long ReadStandardInput(unsigned char* buffer, size_t size, int* error)
{
    return CountOrError(sphere_host_read(buffer, static_cast<int>(size)), error);
}

OutputKind StandardOutputKind()
{
    const int kind = sphere_host_descriptor_kind(kStandardOutput);
    if (kind < 0)
        return OutputKind::Unusable;
    return kind == 1 ? OutputKind::CharacterDevice : OutputKind::Other;
}

long WriteStandardStream(StandardStream stream, const unsigned char* bytes, size_t size, int* error)
{
    const int descriptor = stream == StandardStream::Output ? kStandardOutput : kStandardError;
    return CountOrError(sphere_host_write(descriptor, bytes, static_cast<int>(size)), error);
}

int InputOutputErrorNumber()
{
    return sphere_host_input_output_error_number();
}

// The module's name, whatever file it was loaded from.
size_t ExecutableName(char* out, size_t capacity)
{
    constexpr char kName[] = "sphere";
    size_t count = sizeof kName - 1;
    if (count > capacity)
        count = capacity;
    std::memcpy(out, kName, count);
    return count;
}

int NamedErrorCode(int code)
{
    return code == sphere_host_not_found_number() ? kErrorFileNotFound : 0;
}

// An address in the module's linear memory, where the linked module fixes
// its data: the same in every host.
uint32_t ProgramOffset(const void* address)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
}

void StartProcess() {}

// Under node the process ends with the status; the page's Module.onExit
// hears of it.
void EndProcess(int status)
{
    _exit(status);
}
