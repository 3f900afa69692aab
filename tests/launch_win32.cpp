// Starts a program with standard handles that only Windows can hand over:
// none at all, an invalid one, or a file opened for the wrong direction.
//
// usage: launch_win32 [--console-cp N] INPUT OUTPUT PROGRAM
//   INPUT, OUTPUT: inherit | null | invalid | file:PATH
//   INPUT also: pipe:TEXT
// A file for input is opened for writing only, a file for output for reading
// only. A pipe for input holds TEXT and has no writer left, so that reading
// past TEXT fails with ERROR_BROKEN_PIPE. Standard error is inherited. --console-cp sets the output code page
// of the console that the program shares. The exit status is the program's.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include <windows.h>

namespace {

// The read end of a pipe that holds text, its write end already closed.
bool PipeHolding(const wchar_t* text, HANDLE* handle)
{
    char bytes[4096];
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr) - 1;
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE writer;
    DWORD written;
    if (size < 0 || !CreatePipe(handle, &writer, &inheritable, 0))
        return false;
    const bool complete = WriteFile(writer, bytes, static_cast<DWORD>(size), &written, nullptr)
                          && written == static_cast<DWORD>(size);
    CloseHandle(writer);
    return complete;
}

bool OpenHandle(const wchar_t* request, bool forInput, HANDLE inherited, HANDLE* handle)
{
    if (std::wcscmp(request, L"inherit") == 0) {
        *handle = inherited;
        return true;
    }
    if (std::wcscmp(request, L"null") == 0) {
        *handle = nullptr;
        return true;
    }
    if (std::wcscmp(request, L"invalid") == 0) {
        *handle = INVALID_HANDLE_VALUE;
        return true;
    }
    if (forInput && std::wcsncmp(request, L"pipe:", 5) == 0)
        return PipeHolding(request + 5, handle);
    if (std::wcsncmp(request, L"file:", 5) != 0)
        return false;
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    *handle = CreateFileW(request + 5, forInput ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return *handle != INVALID_HANDLE_VALUE;
}

}  // namespace

// Wide arguments, so that a program name outside the ANSI code page arrives whole.
int wmain(int argc, wchar_t** argv)
{
    if (argc == 6 && std::wcscmp(argv[1], L"--console-cp") == 0) {
        if (!SetConsoleOutputCP(static_cast<UINT>(std::wcstol(argv[2], nullptr, 10)))) {
            std::fprintf(stderr, "launch_win32: no console code page %ls (error %lu)\n", argv[2], GetLastError());
            return 125;
        }
        argc -= 2;
        argv += 2;
    }
    if (argc != 4) {
        std::fputs("usage: launch_win32 [--console-cp N] INPUT OUTPUT PROGRAM\n", stderr);
        return 125;
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    if (!OpenHandle(argv[1], true, GetStdHandle(STD_INPUT_HANDLE), &startup.hStdInput)
        || !OpenHandle(argv[2], false, GetStdHandle(STD_OUTPUT_HANDLE), &startup.hStdOutput)) {
        std::fprintf(stderr, "launch_win32: bad handle %ls / %ls (error %lu)\n", argv[1], argv[2], GetLastError());
        return 125;
    }
    PROCESS_INFORMATION process;
    if (!CreateProcessW(argv[3], nullptr, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "launch_win32: cannot start %ls (error %lu)\n", argv[3], GetLastError());
        return 125;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 125;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}
