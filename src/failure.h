#pragma once

#include <cstddef>
#include <cstdint>

// A failure ends the run: it is raised where it arises and goes straight to
// the one report on standard error.
enum class FailureKind { InOutError, Overflow };

struct Failure {
    FailureKind kind;
    int code;           // the input/output error code; 0 for an overflow
    uint32_t position;  // where in the program the failure arose
};

// A failing place: a statement that can raise a failure. Each one is an
// object of its own, made at the statement by FAILING_PLACE, and the report's
// position is that object's offset in the program (ProgramOffset). Since the
// place is data passed to the raise, no optimiser, linker or later tool can
// merge two places or lose which one raised: two objects never share an
// address, and each holds its own text.
//
// The text is kFailingPlaceTag, the source file's name without its folder, a
// colon and the line, as "failing place dialogue.cpp:101", then zeros. It
// names the place in any build, with or without debug information:
// tools/position finds the object at a reported position, or lists them all.
inline constexpr char kFailingPlaceTag[] = "failing place ";
inline constexpr size_t kFailingPlaceSize = 48;

struct FailingPlace {
    char text[kFailingPlaceSize];
};

// The place's text for the source path and line. A file name too long for
// the object is cut; the line is always whole.
constexpr FailingPlace MakeFailingPlace(const char* path, unsigned line)
{
    FailingPlace place{};
    size_t length = 0;
    for (const char* c = kFailingPlaceTag; *c != 0; ++c)
        place.text[length++] = *c;
    const char* name = path;
    for (const char* c = path; *c != 0; ++c) {
        if (*c == '/' || *c == '\\')
            name = c + 1;
    }
    constexpr size_t kLineRoom = 1 + 10 + 1;  // the colon, every digit, a zero
    for (const char* c = name; *c != 0 && length < kFailingPlaceSize - kLineRoom; ++c)
        place.text[length++] = *c;
    place.text[length++] = ':';
    char digits[10] = {};
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + line % 10);
        line /= 10;
    } while (line != 0);
    while (count > 0)
        place.text[length++] = digits[--count];
    return place;
}

// A place's text as a number (its FNV-1a hash): C++17 takes no text as a
// template argument.
constexpr uint64_t NameNumber(const FailingPlace& place)
{
    uint64_t hash = 0xCBF29CE484222325;
    for (const char c : place.text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3;
    return hash;
}

// Each place claims its name: ClaimName<its name, a type of its own> defines
// the one function OneFailingPlaceALine(PlaceName<its name>), and a second
// place of that name defines the function again, which the compiler refuses
// ("redefinition"). So a file holds one place a line, every place's text is
// its own, and no optimiser or linker can merge two of them.
template <uint64_t kName>
struct PlaceName {};
template <uint64_t kName, typename Claimant>
struct ClaimName {
    friend constexpr void OneFailingPlaceALine(PlaceName<kName>) {}
};

// The failing place of the statement it is written in. The lambda makes the
// object static and its own: every expansion of the macro is a new lambda
// with a new object (and a new type, ThisPlace, to claim the name with),
// which the program keeps even where no run reaches it, so that the list of
// places is the code's.
#define FAILING_PLACE                                                                                     \
    ([]() -> const FailingPlace& {                                                                        \
        struct ThisPlace {};                                                                              \
        __attribute__((used)) static constexpr FailingPlace place = MakeFailingPlace(__FILE__, __LINE__); \
        static_assert(sizeof(ClaimName<NameNumber(place), ThisPlace>) != 0, "a place claims its name");   \
        return place;                                                                                     \
    }())

// Both end the run with a failure positioned at the place.
[[noreturn]] void RaiseInOutError(int code, const FailingPlace& place);
[[noreturn]] void RaiseOverflow(const FailingPlace& place);

// Writes out pending standard output, then the report, and ends the process
// with exit status 1.
[[noreturn]] void ReportFailure(Failure failure);

// The report's first two lines, "Exception ... at ....\r\n<message>.\r\n",
// composed into out, which holds kReportCapacity bytes (failure.cpp proves at
// compile time that the longest report fits). The module name is cut to
// kModuleNameCapacity bytes. Returns the length.
inline constexpr size_t kReportCapacity = 512;
inline constexpr size_t kModuleNameCapacity = 256;
size_t ComposeReport(const Failure& failure, const char* moduleName, size_t moduleLength, char* out);
