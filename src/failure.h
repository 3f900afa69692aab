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

// Both end the run and take the position from their caller's return address
// (or, in WebAssembly, from the mark). A failing place calls them through
// RaiseHere, never directly.
void RaiseInOutError(int code);
void RaiseOverflow();

// A failing place marks itself, then raises through RaiseHere:
//   MarkFailingPlace();
//   RaiseHere(RaiseInOutError, code);
//
// MarkFailingPlace matters where the caller's address cannot be read alike in
// every host (WebAssembly: each engine writes its stack trace in its own
// form). There it stores a constant, kFailingPlaceMark, which the build
// replaces in each copy of the store in the linked module by the store's own
// offset in the code section (cmake/page_positions.py); the report takes
// the offset stored last. It comes first, before the raise's arguments are
// computed: the WebAssembly optimiser leaves some inlined ranges of the debug
// information unbounded, and marked there each place still resolves to its
// own statement (tests/wasm.py holds it). Elsewhere it is nothing, and the
// position is the return address.
#if defined(__wasm__)
inline constexpr uint32_t kFailingPlaceMark = 0x5EA1ED42;
inline volatile uint32_t failingPlace = 0;
__attribute__((always_inline)) inline void MarkFailingPlace() { failingPlace = kFailingPlaceMark; }
#else
__attribute__((always_inline)) inline void MarkFailingPlace() {}
#endif

// Calls raise(arguments...) as a failing place of its own. The empty asm
// statement hides from the compiler which function it calls, so that even
// when it sees the whole program (link-time optimisation) it cannot know that
// the call never returns: every failing place keeps a call of its own, which
// is never merged with another place's, and code of its own after it. The
// one instruction after the call belongs to the failing place, so the return
// address, the reported position, names the failing place's own line. The
// WebAssembly build takes the mark's position and is not optimised across
// its units, so there the call is a plain one.
template <typename... Arguments>
__attribute__((always_inline)) inline void RaiseHere(void (*raise)(Arguments...), Arguments... arguments)
{
#if defined(__wasm__)
    raise(arguments...);
#else
    asm("" : "+r"(raise));
    raise(arguments...);
    asm volatile("nop");
#endif
}

// The console as the report uses it. The report knows no console of its own
// and the console knows nothing of the report: the dialogue connects the two
// before its run.
struct ReportConsole {
    // Writes out pending standard output; returns the error code that is then
    // pending, and clears it (0: none).
    int (*writeOutPending)();
    // Writes the bytes to standard error; a failure there is not reported,
    // since nothing is left to tell it to.
    void (*writeError)(const char* bytes, size_t count);
};
void ConnectReportConsole(ReportConsole console);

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
