#include "dialogue.h"

#include <cstring>
#include <string_view>

#include "decimal.h"
#include "extended.h"
#include "failure.h"
#include "platform.h"
#include "sphere.h"

namespace {

constexpr size_t kBufferSize = 128;
constexpr size_t kLongestToken = 64;
constexpr int kEndOfInput = -1;
constexpr unsigned char kEndOfFileByte = 26;  // Ctrl+Z ends the input wherever it stands

constexpr int kErrorNoInput = 104;
constexpr int kErrorNoOutput = 105;

double Radius;
double Volume;
double Surface;

// The pending input/output error code: set by a failing console operation,
// tested by the check at the end of each console statement.
int errorCode;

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

// ---- standard input ----

bool AttachInput()
{
    if (!StandardInputAvailable()) {
        errorCode = kErrorNoInput;
        return false;
    }
    input.attached = true;
    return true;
}

// The next byte without consuming it, or kEndOfInput.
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
            errorCode = error;  // the next request asks again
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

bool IsTokenByte(int byte) { return byte > ' '; }

// Skips blanks and control bytes, collects one token and converts it. A token
// longer than kLongestToken bytes is rejected rather than cut.
Extended ReadNumber()
{
    int byte;
    while ((byte = PeekByte()) != kEndOfInput && !IsTokenByte(byte))
        ConsumeByte();
    if (byte == kEndOfInput)
        return PositiveZero();

    char token[kLongestToken];
    size_t length = 0;
    while (length < kLongestToken && IsTokenByte(byte = PeekByte())) {
        token[length++] = static_cast<char>(byte);
        ConsumeByte();
    }
    Extended value = PositiveZero();
    const bool tooLong = length == kLongestToken && IsTokenByte(PeekByte());
    if (tooLong || !ParseDecimal(std::string_view(token, length), value))
        errorCode = kErrorInvalidNumber;
    return value;
}

// Drops the rest of the line through its LF. A lone CR ends nothing.
void DiscardLine()
{
    int byte;
    while ((byte = PeekByte()) != kEndOfInput) {
        ConsumeByte();
        if (byte == '\n')
            return;
    }
}

// ---- standard output ----

bool AttachOutput()
{
    const OutputKind kind = StandardOutputKind();
    if (kind == OutputKind::Unusable) {
        errorCode = kErrorNoOutput;
        return false;
    }
    output.attached = true;
    output.pushes = kind == OutputKind::CharacterDevice;
    output.fill = 0;
    return true;
}

// One write request with everything that the buffer holds; the buffer is
// empty afterwards, whatever the outcome.
bool WriteBuffer()
{
    const size_t fill = output.fill;
    output.fill = 0;
    int error = 0;
    if (!WriteStandardStream(StandardStream::Output, output.buffer, fill, &error)) {
        errorCode = error;
        return false;
    }
    return true;
}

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

void WriteText(std::string_view text) { Append(text.data(), text.size()); }

// Every value of the dialogue goes into a field of at least seven characters
// with two decimals.
constexpr int kFieldWidth = 7;
constexpr int kFieldDecimals = 2;

void WriteReal(double value)
{
    char field[FieldCapacity(kFieldWidth, kFieldDecimals)];
    Append(field, FormatReal(Widen(value), kFieldWidth, kFieldDecimals, field));
}

void PushOut()
{
    if (output.attached && output.pushes && output.fill > 0)
        WriteBuffer();
}

void EndLine()
{
    WriteText("\r\n");
    PushOut();
}

// Ends every console statement: a pending error code becomes the failure,
// positioned at this check.
__attribute__((always_inline)) inline void CheckConsoleError()
{
    if (errorCode != 0)
        RaiseInOutError(TakeErrorCode());
}

void WriteResultLine(std::string_view label, double value)
{
    WriteText(label);
    WriteReal(value);
    EndLine();
}

// A run starts from the state of a fresh process: the values zero, both
// streams unattached, no error code pending. A process that hosts several
// runs, one after the other, gets the same start each time.
void ResetRunState()
{
    Radius = 0;
    Volume = 0;
    Surface = 0;
    errorCode = 0;
    input = InputStream{};
    output = OutputStream{};
}

}  // namespace

void WriteOutPending()
{
    if (output.attached && output.fill > 0)
        WriteBuffer();
}

int TakeErrorCode()
{
    const int code = errorCode;
    errorCode = 0;
    return code;
}

void RunDialogue()
{
    ResetRunState();

    WriteText("zadejte r:");
    PushOut();
    CheckConsoleError();

    Radius = StoreDouble(ReadNumber());
    DiscardLine();
    CheckConsoleError();

    SphereVolume(Radius, Volume);
    SphereSurface(Radius, Surface);

    WriteResultLine("polomer:", Radius);
    CheckConsoleError();
    WriteResultLine("objem je:", Volume);
    CheckConsoleError();
    WriteResultLine("povrch je", Surface);
    CheckConsoleError();

    DiscardLine();  // the pause before the console window closes
    CheckConsoleError();

    // A file or a pipe receives the whole output here: a failure to write it
    // is reported like any other.
    WriteOutPending();
    CheckConsoleError();
}
