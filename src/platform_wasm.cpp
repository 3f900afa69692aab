// The operating-system services in WebAssembly, for two hosts of the one
// module: node, where descriptors 0-2 are the process's own, and a web page,
// where a terminal on the page is the console.
//
// Emscripten's own standard streams are not used: they fill a whole read
// request before returning, pass input through UTF-8 decoding, take every
// output for a terminal and drop output without a final line end. Under node
// the streams go through node's own file calls instead, so that pipes, files
// and terminals behave as they do for a native program, with the host's
// error numbers. The page sets Module.terminal, an object with
// read(size, deliver), which calls deliver(bytes) once a line is typed, and
// write(bytes). The read is the one call that waits; in the page it waits
// through Asyncify, under node it returns at once without unwinding.

#include <emscripten.h>

#include <cstring>

#include <unistd.h>

#include "extended.h"
#include "failure.h"
#include "platform.h"

namespace {

// Each returns a count, or a negative host error number (-5, EIO on Linux,
// for an error that node gives no number).

EM_JS(int, HostRead, (unsigned char* buffer, int size), {
    return Asyncify.handleSleep(function(wakeUp) {
        if (Module['terminal']) {
            Module['terminal'].read(size, function(bytes) {
                HEAPU8.set(bytes, buffer);
                wakeUp(bytes.length);
            });
            return;
        }
        for (;;) {
            try {
                wakeUp(require('fs').readSync(0, HEAPU8, buffer, size, null));
            } catch (e) {
                if (e.code === 'EINTR')
                    continue;
                wakeUp(e.code === 'EPIPE' ? 0 : e.errno || -5);  // a broken pipe ends the input
            }
            return;
        }
    });
});

EM_JS(int, HostWrite, (int descriptor, const unsigned char* bytes, int size), {
    if (Module['terminal']) {
        Module['terminal'].write(HEAPU8.slice(bytes, bytes + size));
        return size;
    }
    for (;;) {
        try {
            return require('fs').writeSync(descriptor, HEAPU8, bytes, size, null);
        } catch (e) {
            if (e.code !== 'EINTR')
                return e.errno || -5;
        }
    }
});

// 1 for a character device, 0 for anything else, a negative error number
// when the descriptor is not open. The page's terminal is a console.
EM_JS(int, HostDescriptorKind, (int descriptor), {
    if (Module['terminal'])
        return 1;
    try {
        return require('fs').fstatSync(descriptor).isCharacterDevice() ? 1 : 0;
    } catch (e) {
        return e.errno || -9;
    }
});

// The host system's number for a missing file (ENOENT).
EM_JS(int, HostNotFoundNumber, (), {
    return Module['terminal'] ? 2 : require('os').constants.errno.ENOENT;
});

constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

}  // namespace

// Node opens a descriptor 0-2 that the process lacks on /dev/null before the
// program starts, so this holds there.
bool StandardInputAvailable()
{
    return HostDescriptorKind(0) >= 0;
}

long ReadStandardInput(unsigned char* buffer, size_t size, int* error)
{
    const int count = HostRead(buffer, static_cast<int>(size));
    if (count >= 0)
        return count;
    *error = -count;
    return -1;
}

OutputKind StandardOutputKind()
{
    const int kind = HostDescriptorKind(kStandardOutput);
    if (kind < 0)
        return OutputKind::Unusable;
    return kind == 1 ? OutputKind::CharacterDevice : OutputKind::Other;
}

bool WriteStandardStream(StandardStream stream, const unsigned char* bytes, size_t size, int* error)
{
    const int descriptor = stream == StandardStream::Output ? kStandardOutput : kStandardError;
    while (size > 0) {
        const int written = HostWrite(descriptor, bytes, static_cast<int>(size));
        if (written < 0) {
            *error = -written;
            return false;
        }
        if (written == 0) {  // no progress: retrying could wait for ever
            constexpr int kHostInputOutputError = 5;  // EIO, as for an error that node gives no number
            *error = kHostInputOutputError;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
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
    return code == HostNotFoundNumber() ? kErrorFileNotFound : 0;
}

// Where the running module's code section starts, in its binary, which the
// host loaded and kept as Module.wasmBytes (src/wasm_pre.js, web/page.js):
// the sections before it are walked by their sizes.
EM_JS(uint32_t, HostCodeSectionStart, (), {
    var bytes = Module['wasmBytes'];
    if (!bytes)
        return 0;
    var offset = 8;  // past the magic number and the version
    function size() {
        var value = 0;
        for (var shift = 0;; shift += 7) {
            var byte = bytes[offset++];
            value += (byte & 0x7f) * Math.pow(2, shift);
            if (byte < 0x80)
                return value;
        }
    }
    while (offset < bytes.length) {
        var id = bytes[offset++];
        var length = size();
        if (id === 10)
            return offset;
        offset += length;
    }
    return 0;
});

// A code address in WebAssembly is the byte offset of the instruction in the
// module's binary. The position counts it from the start of the code section
// instead, as the debug information does: sphere.debug.wasm holds the same
// code, but its section headers are written shorter, so its code section
// starts at another offset than the running module's.
uint32_t ProgramOffset(const void* address)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)) - HostCodeSectionStart();
}

void StartProcess()
{
    SetUpExtendedArithmetic();
}

// Under node the process ends with the status; the page's Module.onExit
// hears of it.
void EndProcess(int status)
{
    _exit(status);
}
