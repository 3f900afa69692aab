// Micro-benchmarks of the two conversions on what a run meets: radii as
// people type them, and the radius, volume and surface values printed for
// them. The C library's strtold and snprintf("%7.2Lf") do the same work
// beside them, for scale.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "decimal.h"
#include "extended.h"
#include "sphere.h"

namespace {

// Times four loops over one token list: the two parsers take the tokens themselves, the two
// formatters the doubles that PrintedValues derives from them before timing starts. Each loop ends
// in CountConversions, so rates compare per conversion, not per pass. main sets up the extended
// arithmetic before any benchmark runs.
const char* const kTokens[] = {
    "1", "2", "2.5", "10", "0.5", "100", "-3", "42", "12.75", "959.64",
    "0.001", "3.14159", "6371", "6.371e6", "0.0254", "1e12", "8.20022392", ".5",
};

// The three values the dialogue prints for each radius above.
std::vector<double> PrintedValues()
{
    std::vector<double> values;
    for (const char* token : kTokens) {
        const double radius = std::strtod(token, nullptr);
        double volume = 0;
        double surface = 0;
        SphereVolume(radius, volume);
        SphereSurface(radius, surface);
        // Three values per token, so the 18 tokens give 54.
        values.insert(values.end(), {radius, volume, surface});
    }
    return values;
}

void CountConversions(benchmark::State& state, size_t perIteration)
{
    // One iteration is a whole pass over the list: 1000 iterations over 18 tokens count as 18000
    // items.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * perIteration));
}

void BM_ParseDecimal(benchmark::State& state)
{
    // Built outside the timed loop, so finding the length of each token is not charged to
    // ParseDecimal.
    std::vector<std::string_view> tokens(std::begin(kTokens), std::end(kTokens));
    for (auto _ : state) {
        for (std::string_view token : tokens) {
            Extended value = PositiveZero();
            benchmark::DoNotOptimize(ParseDecimal(token, value));
            benchmark::DoNotOptimize(value);
        }
    }
    CountConversions(state, tokens.size());
}

void BM_strtold(benchmark::State& state)
{
    for (auto _ : state) {
        for (const char* token : kTokens) {
            char* end = nullptr;
            benchmark::DoNotOptimize(std::strtold(token, &end));
            benchmark::DoNotOptimize(end);
        }
    }
    CountConversions(state, std::size(kTokens));
}

void BM_FormatReal(benchmark::State& state)
{
    const std::vector<double> values = PrintedValues();
    char field[FieldCapacity(7, 2)];
    for (auto _ : state) {
        for (double value : values) {
            benchmark::DoNotOptimize(FormatReal(Widen(value), 7, 2, field));
            // Nothing here reads field, so the barrier keeps the compiler from treating the writes
            // to it as dead.
            benchmark::ClobberMemory();
        }
    }
    CountConversions(state, values.size());
}

void BM_snprintf_7_2Lf(benchmark::State& state)
{
    const std::vector<double> values = PrintedValues();
    char field[64];
    for (auto _ : state) {
        for (double value : values) {
            // %Lf requires a long double; passing the double unconverted would be undefined
            // behaviour.
            benchmark::DoNotOptimize(std::snprintf(field, sizeof field, "%7.2Lf", static_cast<long double>(value)));
            benchmark::ClobberMemory();
        }
    }
    CountConversions(state, values.size());
}

}  // namespace

BENCHMARK(BM_ParseDecimal);
BENCHMARK(BM_strtold);
BENCHMARK(BM_FormatReal);
BENCHMARK(BM_snprintf_7_2Lf);

int main(int argc, char** argv)
{
    SetUpExtendedArithmetic();
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows from argv, so whatever remains is unknown
    // and ends the run with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
