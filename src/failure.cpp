#include "failure.h"

#include <cstring>
#include <limits>
#include <string>

#include "console.h"
#include "error_codes.h"
#include "platform.h"

namespace {

struct Text {
    char* out;
    size_t length;

    void Put(const char* bytes, size_t count)
    {
        std::memcpy(out + length, bytes, count);
        length += count;
    }
    void Put(const char* string) { Put(string, std::strlen(string)); }
    void PutHex(uint32_t value)
    {
        for (int shift = 28; shift >= 0; shift -= 4)
            out[length++] = "0123456789ABCDEF"[(value >> shift) & 0xF];
    }
    void PutDecimal(int value)
    {
        char digits[12];
        int count = 0;
        unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0)
            out[length++] = '-';
        while (count > 0)
            out[length++] = digits[--count];
    }
};

constexpr const char* kOverflowClass = "EOverflow";
constexpr const char* kInOutErrorClass = "EInOutError";
constexpr const char* kOverflowMessage = "Floating point overflow";
constexpr const char* kUnnamedErrorMessage = "I/O error ";  // then the number
constexpr size_t kLongestDecimalInt = std::numeric_limits<int>::digits10 + 2;  // a sign, every digit
constexpr size_t kPositionDigits = 2 * sizeof(uint32_t);                        // PutHex: every hex digit

const char* ClassName(FailureKind kind)
{
    return kind == FailureKind::Overflow ? kOverflowClass : kInOutErrorClass;
}

struct ErrorMessage {
    int code;
    const char* text;
};

constexpr ErrorMessage kErrorMessages[] = {
    {kErrorFileNotFound, "File not found"},
    {kErrorTooManyOpenFiles, "Too many open files"},
    {kErrorFileAccessDenied, "File access denied"},
    {kErrorReadBeyondEnd, "Read beyond end of file"},
    {kErrorDiskFull, "Disk full"},
    {kErrorInvalidNumber, "Invalid numeric input"},
};

// The message of an input/output error code: the program's own code keeps
// its message whatever the system means by that number; a system error
// number has the message of the code the platform maps it to, if any, and
// "I/O error <number>" otherwise.
void PutMessage(Text& text, const Failure& failure)
{
    if (failure.kind == FailureKind::Overflow) {
        text.Put(kOverflowMessage);
        return;
    }
    const int named = failure.code == kErrorInvalidNumber ? kErrorInvalidNumber : NamedErrorCode(failure.code);
    for (const ErrorMessage& message : kErrorMessages) {
        if (message.code == named) {
            text.Put(message.text);
            return;
        }
    }
    text.Put(kUnnamedErrorMessage);
    text.PutDecimal(failure.code);
}

// The report's pieces, in the order ComposeReport puts them.
constexpr const char* kReportStart = "Exception ";
constexpr const char* kBeforeModule = " in module ";
constexpr const char* kBeforePosition = " at ";
constexpr const char* kLineEnd = "\r\n";

constexpr size_t Length(const char* text) { return std::char_traits<char>::length(text); }
constexpr size_t Longer(size_t a, size_t b) { return a > b ? a : b; }

constexpr size_t LongestMessage()
{
    size_t longest = Longer(Length(kOverflowMessage), Length(kUnnamedErrorMessage) + kLongestDecimalInt);
    for (const ErrorMessage& message : kErrorMessages)
        longest = Longer(longest, Length(message.text));
    return longest;
}

// The first line with the longest class and module name, then the longest
// message with its closing point.
constexpr size_t kLongestReport = Length(kReportStart) + Longer(Length(kOverflowClass), Length(kInOutErrorClass)) +
                                  Length(kBeforeModule) + kModuleNameCapacity + Length(kBeforePosition) +
                                  kPositionDigits + Length(".") + Length(kLineEnd) + LongestMessage() +
                                  Length(".") + Length(kLineEnd);
static_assert(kLongestReport <= kReportCapacity, "the longest report must fit its buffer");

}  // namespace

size_t ComposeReport(const Failure& failure, const char* moduleName, size_t moduleLength, char* out)
{
    Text text{out, 0};
    text.Put(kReportStart);
    text.Put(ClassName(failure.kind));
    text.Put(kBeforeModule);
    text.Put(moduleName, moduleLength < kModuleNameCapacity ? moduleLength : kModuleNameCapacity);
    text.Put(kBeforePosition);
    text.PutHex(failure.position);
    text.Put(".");
    text.Put(kLineEnd);
    const size_t messageStart = text.length;
    PutMessage(text, failure);
    if (text.length > messageStart && out[text.length - 1] != '.')
        text.Put(".");
    text.Put(kLineEnd);
    return text.length;
}

void RaiseInOutError(int code, const FailingPlace& place)
{
    ReportFailure({FailureKind::InOutError, code, ProgramOffset(&place)});
}

void RaiseOverflow(const FailingPlace& place)
{
    ReportFailure({FailureKind::Overflow, 0, ProgramOffset(&place)});
}

void ReportFailure(Failure failure)
{
    // The dialogue's output comes before the report. If writing it out fails,
    // or the failing statement had left a code behind, that is reported.
    WriteOutPending();
    if (const int code = TakeErrorCode())
        failure = {FailureKind::InOutError, code, ProgramOffset(&FAILING_PLACE)};

    char moduleName[kModuleNameCapacity];
    const size_t moduleLength = ExecutableName(moduleName, sizeof moduleName);
    char report[kReportCapacity];
    const size_t length = ComposeReport(failure, moduleName, moduleLength, report);
    WriteError(report, length);
    WriteError(kLineEnd, Length(kLineEnd));
    EndProcess(1);
}
