// The operating-system services on Windows.

#include <cstring>

#include <windows.h>

#include "error_codes.h"
#include "platform.h"

namespace {

// The longest file name the report carries, in UTF-16 units.
constexpr DWORD kLongestModuleName = 260;

bool IsUsable(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

HANDLE StandardHandle(StandardStream stream)
{
    return GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// The code page of the report: the console's output code page, or the OEM
// code page when the process has no console.
UINT ReportCodePage()
{
    const UINT console = GetConsoleOutputCP();
    return console != 0 ? console : GetOEMCP();
}

}  // namespace

bool StandardInputAvailable()
{
    return IsUsable(GetStdHandle(STD_INPUT_HANDLE));
}

// Every request waits: unlike a Unix descriptor, a Windows handle has no
// non-blocking mode that another program could leave it in (a pipe's
// PIPE_NOWAIT is kept for LAN Manager 2.0's programs alone).
long ReadStandardInput(unsigned char* buffer, size_t size, int* error)
{
    DWORD count = 0;
    if (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, static_cast<DWORD>(size), &count, nullptr))
        return static_cast<long>(count);
    const DWORD code = GetLastError();
    if (code == ERROR_BROKEN_PIPE)
        return 0;  // the writer has gone: end of input
    *error = static_cast<int>(code);
    return -1;
}

OutputKind StandardOutputKind()
{
    const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!IsUsable(handle))
        return OutputKind::Unusable;
    SetLastError(NO_ERROR);
    const DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)
        return OutputKind::Unusable;
    return type == FILE_TYPE_CHAR ? OutputKind::CharacterDevice : OutputKind::Other;
}

// One WriteFile request; one that the system accepts counts as complete,
// whatever count it reports.
long WriteStandardStream(StandardStream stream, const unsigned char* bytes, size_t size, int* error)
{
    DWORD written = 0;
    if (WriteFile(StandardHandle(stream), bytes, static_cast<DWORD>(size), &written, nullptr))
        return static_cast<long>(size);
    *error = static_cast<int>(GetLastError());
    return -1;
}

// A request never makes no progress here (see above); the number is the
// system's for a device that failed a write.
int InputOutputErrorNumber()
{
    return ERROR_WRITE_FAULT;
}

// The name is converted to the report's code page; a character that the code
// page lacks becomes its default character.
size_t ExecutableName(char* out, size_t capacity)
{
    static wchar_t path[32768];
    const DWORD length = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
    if (length == 0 || length >= sizeof path / sizeof path[0])
        return 0;
    const wchar_t* name = path;
    for (DWORD i = 0; i < length; ++i) {
        if (path[i] == L'\\' || path[i] == L'/')
            name = path + i + 1;
    }
    DWORD nameLength = static_cast<DWORD>(path + length - name);
    if (nameLength > kLongestModuleName)
        nameLength = kLongestModuleName;

    // Up to four bytes a unit covers every code page; the report keeps what fits.
    // No best fit: a character the code page lacks is not replaced by a
    // look-alike. The UTF code pages refuse that flag and lack nothing.
    char converted[kLongestModuleName * 4];
    const UINT codePage = ReportCodePage();
    int count = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, name, static_cast<int>(nameLength), converted,
                                    sizeof converted, nullptr, nullptr);
    if (count <= 0 && GetLastError() == ERROR_INVALID_FLAGS)
        count = WideCharToMultiByte(codePage, 0, name, static_cast<int>(nameLength), converted, sizeof converted,
                                    nullptr, nullptr);
    if (count <= 0)
        return 0;
    size_t kept = static_cast<size_t>(count) < capacity ? static_cast<size_t>(count) : capacity;
    std::memcpy(out, converted, kept);
    return kept;
}

// Windows's own numbers for the named errors. Its 100 and 101 take the
// messages of the codes they share as well.
int NamedErrorCode(int code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
        return kErrorFileNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
        return kErrorTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
        return kErrorFileAccessDenied;
    case kErrorReadBeyondEnd:
    case kErrorDiskFull:
        return code;
    default:
        return 0;
    }
}

uint32_t ProgramOffset(const void* address)
{
    const auto base = reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr));
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address) - base);
}

void StartProcess() {}

void EndProcess(int status)
{
    ExitProcess(static_cast<UINT>(status));
}
