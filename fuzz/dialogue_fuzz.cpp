// The whole dialogue on arbitrary standard-input bytes, with an in-memory
// console. Every run must end in one of two ways, and nothing else:
// - status 0: standard output holds the prompt and the three result lines,
//   standard error nothing;
// - status 1: standard error holds exactly one report, standard output a
//   prompt and at most three result lines (less when a write failed).
// A crash or a hang is a finding too (libFuzzer's -timeout catches a hang).
// When no request fails and both streams are there, the input alone decides
// the outcome; a model of the token rules of its own (below) then tells which
// outcome, and the radius line, whatever the size of the read requests.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "decimal.h"
#include "dialogue.h"
#include "memory_console.h"
#include "test_support.h"

namespace {

const std::string kField = R"(( *-?(0|[1-9]\d*)\.\d\d| *[+-]Inf|[- ]\d\.\dE[+-]\d{4}))";
const std::regex kWholeRun("zadejte r:polomer:" + kField + "\r\nobjem je:" + kField + "\r\npovrch je" + kField +
                           "\r\n");
const std::regex kPartOfRun("(zadejte r:(polomer:" + kField + "\r\n(objem je:" + kField + "\r\n(povrch je" +
                            kField + "\r\n)?)?)?)?");
const std::regex kOneReport(ReportPattern("(EInOutError|EOverflow)",
                                          "(Invalid numeric input|Floating point overflow|File not found|I/O error -?[0-9]+)",
                                          "sphere"));

[[noreturn]] void Fail(const char* what, int status)
{
    std::fprintf(stderr, "property failed: %s\nstatus %d\nstdout \"%s\"\nstderr \"%s\"\n", what, status,
                 console.output.c_str(), console.error.c_str());
    std::abort();
}

struct Expected {
    enum { kNumber, kInvalid, kOverflow } kind;
    std::string radiusLine;
};

// The bytes before the first 26; blanks and control bytes skipped; the run of
// bytes above 32 after them is the token, rejected beyond 64 bytes.
Expected Model(const uint8_t* input, size_t size)
{
    std::string data(reinterpret_cast<const char*>(input), size);
    data = data.substr(0, data.find('\x1a'));
    size_t start = 0;
    while (start < data.size() && static_cast<unsigned char>(data[start]) <= ' ')
        ++start;
    size_t end = start;
    while (end < data.size() && static_cast<unsigned char>(data[end]) > ' ')
        ++end;
    const std::string token = data.substr(start, end - start);

    Extended value = PositiveZero();
    double radius = 0;
    console = MemoryConsole{};
    try {
        if (!token.empty() && (token.size() > 64 || !ParseDecimal(token, value)))
            return {Expected::kInvalid, ""};
        radius = StoreDouble(value, FAILING_PLACE);
    } catch (const ProcessEnd&) {
        return {Expected::kOverflow, ""};
    }
    char field[FieldCapacity(7, 2)];
    return {Expected::kNumber, "polomer:" + std::string(field, FormatReal(Widen(radius), 7, 2, field)) + "\r\n"};
}

void CheckAgainstModel(int status, const std::string& output, const std::string& error, const Expected& expected)
{
    const bool overflowReport = error.find("EOverflow") != std::string::npos;
    switch (expected.kind) {
    case Expected::kInvalid:
        if (status != 1 || error.find("Invalid numeric input") == std::string::npos)
            Fail("a rejected token ends in its report", status);
        break;
    case Expected::kOverflow:
        if (status != 1 || !overflowReport)
            Fail("an overflowing radius ends in the overflow report", status);
        break;
    case Expected::kNumber:
        // The volume or the surface may still overflow.
        if (status == 1 ? !overflowReport : output.compare(10, expected.radiusLine.size(), expected.radiusLine) != 0)
            Fail("the radius line shows the number of the token", status);
        break;
    }
}

}  // namespace

// Input: three bytes that set up the console, then standard input.
// Byte 0: bits 0-1 the kind of standard output (a character device, a file
// or pipe, unusable), bit 2 standard input missing, bits 3-7 the most bytes a
// read request returns (1 + 4 * value). Byte 1: the read request that fails
// (0: none). Byte 2: the standard-output write request that fails (0: none);
// its high bit picks the error number 2 rather than 5.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    console = MemoryConsole{};
    const int kind = data[0] & 3;
    console.outputKind = kind == 1 ? OutputKind::CharacterDevice : kind == 2 ? OutputKind::Unusable : OutputKind::Other;
    console.inputAvailable = (data[0] & 4) == 0;
    console.readLimit = 1 + 4 * (data[0] >> 3);
    console.failingRead = data[1];
    console.failingWrite = data[2] & 0x7F;
    console.failureCode = data[2] & 0x80 ? 2 : 5;
    console.input = data + 3;
    console.inputSize = size - 3;

    int status = 0;
    try {
        RunDialogue();
    } catch (const ProcessEnd& end) {
        status = end.status;
    }

    if (status == 0) {
        if (!std::regex_match(console.output, kWholeRun))
            Fail("status 0 writes the prompt and three lines", status);
        if (!console.error.empty())
            Fail("status 0 writes nothing to standard error", status);
    } else if (status == 1) {
        if (!std::regex_match(console.error, kOneReport))
            Fail("status 1 writes exactly one report", status);
        if (!std::regex_match(console.output, kPartOfRun))
            Fail("status 1 leaves part of the run on standard output", status);
    } else {
        Fail("the status is 0 or 1", status);
    }

    const bool readFailed = console.failingRead != 0 && console.reads >= console.failingRead;
    const bool writeFailed = console.failingWrite != 0 && console.writes >= console.failingWrite;
    if (console.inputAvailable && console.outputKind != OutputKind::Unusable && !readFailed && !writeFailed) {
        const std::string output = console.output, error = console.error;
        CheckAgainstModel(status, output, error, Model(data + 3, size - 3));
    }
    return 0;
}
