#pragma once

// An in-memory console for the fuzz targets: the platform layer of the fuzz
// build reads standard input from a byte array, collects standard output and
// standard error in strings, and ends the "process" by throwing ProcessEnd,
// so that one process can host any number of runs.

#include <cstddef>
#include <string>

#include "platform.h"

struct ProcessEnd {
    int status;
};

struct MemoryConsole {
    bool inputAvailable = true;
    OutputKind outputKind = OutputKind::Other;
    const unsigned char* input = nullptr;
    size_t inputSize = 0;
    size_t inputPosition = 0;
    size_t readLimit = 128;   // the most bytes one read request returns
    long failingRead = 0;     // the request (1, 2, ...) that fails; 0: none
    long failingWrite = 0;    // the standard-output request that fails; 0: none
    int failureCode = 5;      // the error number of a failing request
    long reads = 0;
    long writes = 0;
    std::string output;
    std::string error;
};

// The console that the platform functions of the fuzz build use. Assign a
// fresh MemoryConsole before every run.
extern MemoryConsole console;
