#pragma once

// The input/output error codes that the program itself sets, and those that
// the report names by a message (failure.cpp's table); the report gives any
// other code as "I/O error <code>". Each platform maps the system's error
// numbers to these where they have a message (NamedErrorCode, platform.h).
enum ErrorCode : int {
    kErrorFileNotFound = 2,
    kErrorTooManyOpenFiles = 4,
    kErrorFileAccessDenied = 5,
    kErrorReadBeyondEnd = 100,
    kErrorDiskFull = 101,
    kErrorNoInput = 104,        // the standard input stream cannot be obtained
    kErrorNoOutput = 105,       // no usable standard output stream
    kErrorInvalidNumber = 106,  // a number that the dialogue cannot read
};
