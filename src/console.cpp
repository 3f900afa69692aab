#include "console.h"

#include <cstring>

#include "error_codes.h"
#include "platform.h"

namespace {

constexpr size_t kBufferSize = 128;
constexpr unsigned char kEndOfFileByte = 26;  // Ctrl+Z ends the input wherever it stands

struct InputStream {
    bool attached;
    bool ended;  // no more bytes will come: a 26 follows, in effect
    size_t position;
    size_t length;
    unsigned char buffer[kBufferSize];
} input;

struct OutputStream {
    bool attached;
    bool pushes;  // a character device gets every statement at its end
    size_t fill;
    unsigned char buffer[kBufferSize];
} output;

bool AttachInput()
{
    if (!StandardInputAvailable()) {
        pendingErrorCode = kErrorNoInput;
        return false;
    }
    input.attached = true;
    return true;
}

bool AttachOutput()
{
    const OutputKind kind = StandardOutputKind();
    if (kind == OutputKind::Unusable) {
        pendingErrorCode = kErrorNoOutput;
        return false;
    }
    output.attached = true;
    output.pushes = kind == OutputKind::CharacterDevice;
    output.fill = 0;
    return true;
}

// Writes all the bytes, request after request, each taking up where the last
// one stopped. Returns false with *error set to the error number of the
// request that failed; a request that writes nothing of a non-empty rest
// fails as an input/output error, since retrying it could wait for ever.
// What went before a failure stays written.
bool WriteAll(StandardStream stream, const unsigned char* bytes, size_t size, int* error)
{
    while (size > 0) {
        const long written = WriteStandardStream(stream, bytes, size, error);
        if (written < 0)
            return false;
        if (written == 0) {
            *error = InputOutputErrorNumber();
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Writes everything that the buffer holds; the buffer is empty afterwards,
// whatever the outcome.
bool WriteBuffer()
{
    const size_t fill = output.fill;
    output.fill = 0;
    int error = 0;
    if (!WriteAll(StandardStream::Output, output.buffer, fill, &error)) {
        pendingErrorCode = error;
        return false;
    }
    return true;
}

}  // namespace

int pendingErrorCode;

int PeekByte()
{
    if (!input.attached && !AttachInput())
        return kEndOfInput;
    if (input.position == input.length) {
        if (input.ended)
            return kEndOfInput;
        int error = 0;
        const long count = ReadStandardInput(input.buffer, kBufferSize, &error);
        if (count < 0) {
            pendingErrorCode = error;  // the next request asks again
            return kEndOfInput;
        }
        if (count == 0) {
            input.ended = true;
            return kEndOfInput;
        }
        input.position = 0;
        input.length = static_cast<size_t>(count);
    }
    const unsigned char byte = input.buffer[input.position];
    if (byte == kEndOfFileByte) {
        input.ended = true;
        return kEndOfInput;  // never consumed
    }
    return byte;
}

void ConsumeByte() { ++input.position; }

void Append(const char* bytes, size_t count)
{
    if (!output.attached && !AttachOutput())
        return;
    while (count >= kBufferSize - output.fill) {
        const size_t part = kBufferSize - output.fill;
        std::memcpy(output.buffer + output.fill, bytes, part);
        output.fill = kBufferSize;
        bytes += part;
        count -= part;
        if (!WriteBuffer())
            return;
    }
    std::memcpy(output.buffer + output.fill, bytes, count);
    output.fill += count;
}

void PushToCharacterDevice()
{
    if (output.attached && output.pushes && output.fill > 0)
        WriteBuffer();
}

void WriteOutPending()
{
    if (output.attached && output.fill > 0)
        WriteBuffer();
}

void WriteError(const char* bytes, size_t count)
{
    int ignored = 0;
    WriteAll(StandardStream::Error, reinterpret_cast<const unsigned char*>(bytes), count, &ignored);
}

void ResetConsole()
{
    pendingErrorCode = 0;
    input = InputStream{};
    output = OutputStream{};
}
