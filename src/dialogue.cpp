#include "dialogue.h"

#include <string_view>

#include "console.h"
#include "decimal.h"
#include "error_codes.h"
#include "extended.h"
#include "failure.h"
#include "sphere.h"

namespace {

constexpr size_t kLongestToken = 64;

double Radius;
double Volume;
double Surface;

// Ends every console statement: a pending error code becomes the failure,
// positioned at the statement's check.
void CheckConsoleError(const FailingPlace& place)
{
    if (pendingErrorCode != 0)
        RaiseInOutError(TakeErrorCode(), place);
}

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
        SetErrorCode(kErrorInvalidNumber);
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

// Every value of the dialogue goes into a field of at least seven characters
// with two decimals.
constexpr int kFieldWidth = 7;
constexpr int kFieldDecimals = 2;

void WriteReal(double value)
{
    char field[FieldCapacity(kFieldWidth, kFieldDecimals)];
    Append(field, FormatReal(Widen(value), kFieldWidth, kFieldDecimals, field));
}

void EndLine()
{
    WriteText("\r\n");
    PushToCharacterDevice();
}

void WriteResultLine(std::string_view label, double value)
{
    WriteText(label);
    WriteReal(value);
    EndLine();
}

// A run starts from the state of a fresh process: the values zero, the
// console as it was before its first use. A process that hosts several runs,
// one after the other, gets the same start each time.
void ResetRunState()
{
    Radius = 0;
    Volume = 0;
    Surface = 0;
    ResetConsole();
}

}  // namespace

void RunDialogue()
{
    ResetRunState();

    WriteText("zadejte r:");
    PushToCharacterDevice();
    CheckConsoleError(FAILING_PLACE);  // tests/failing_places.py: prompt

    Radius = StoreDouble(ReadNumber(), FAILING_PLACE);  // tests/failing_places.py: store
    DiscardLine();
    CheckConsoleError(FAILING_PLACE);  // tests/failing_places.py: input

    SphereVolume(Radius, Volume);
    SphereSurface(Radius, Surface);

    WriteResultLine("polomer:", Radius);
    CheckConsoleError(FAILING_PLACE);
    WriteResultLine("objem je:", Volume);
    CheckConsoleError(FAILING_PLACE);
    WriteResultLine("povrch je", Surface);
    CheckConsoleError(FAILING_PLACE);

    DiscardLine();  // the pause before the console window closes
    CheckConsoleError(FAILING_PLACE);

    // A file or a pipe receives the whole output here: a failure to write it
    // is reported like any other.
    WriteOutPending();
    CheckConsoleError(FAILING_PLACE);
}
