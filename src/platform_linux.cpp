// The operating-system services on Linux.

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include "error_codes.h"
#include "platform.h"

// The ELF header of this executable, placed by the linker at its load base.
extern "C" const char __ehdr_start[] __attribute__((visibility("hidden")));

namespace {

// A descriptor that another program left in non-blocking mode answers
// EAGAIN (or EWOULDBLOCK) where it would otherwise wait: no input yet, or a
// full pipe.
bool WouldWait(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

// Waits until the descriptor is ready for the events, so that the request
// can be made again. Returns false with errno set when the wait fails.
bool WaitUntilReady(int descriptor, short events)
{
    pollfd request = {descriptor, events, 0};
    while (poll(&request, 1, -1) < 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

}  // namespace

bool StandardInputAvailable()
{
    return fcntl(STDIN_FILENO, F_GETFD) != -1;
}

long ReadStandardInput(unsigned char* buffer, size_t size, int* error)
{
    for (;;) {
        const ssize_t count = read(STDIN_FILENO, buffer, size);
        if (count >= 0)
            return count;
        if (errno == EINTR || (WouldWait(errno) && WaitUntilReady(STDIN_FILENO, POLLIN)))
            continue;
        if (errno == EPIPE)
            return 0;
        *error = errno;
        return -1;
    }
}

OutputKind StandardOutputKind()
{
    struct stat status;
    if (fstat(STDOUT_FILENO, &status) != 0)
        return OutputKind::Unusable;
    return S_ISCHR(status.st_mode) ? OutputKind::CharacterDevice : OutputKind::Other;
}

long WriteStandardStream(StandardStream stream, const unsigned char* bytes, size_t size, int* error)
{
    const int descriptor = stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO;
    for (;;) {
        const ssize_t written = write(descriptor, bytes, size);
        if (written >= 0)
            return written;
        if (errno == EINTR || (WouldWait(errno) && WaitUntilReady(descriptor, POLLOUT)))
            continue;
        *error = errno;
        return -1;
    }
}

int InputOutputErrorNumber()
{
    return EIO;
}

namespace {

// Linux names the executable of a process whose file has been deleted
// "<path> (deleted)". A file that is really called so is the running file
// itself, found under that path; only then does the mark belong to the name.
size_t WithoutDeletedMark(const char* path, size_t length)
{
    static const char mark[] = " (deleted)";
    const size_t markLength = sizeof mark - 1;
    if (length < markLength || std::memcmp(path + length - markLength, mark, markLength) != 0)
        return length;
    struct stat running, named;
    if (stat("/proc/self/exe", &running) == 0 && stat(path, &named) == 0 && running.st_dev == named.st_dev
        && running.st_ino == named.st_ino)
        return length;
    return length - markLength;
}

size_t CopyBaseName(const char* path, size_t length, char* out, size_t capacity)
{
    const char* name = path;
    for (size_t i = 0; i < length; ++i) {
        if (path[i] == '/')
            name = path + i + 1;
    }
    size_t count = static_cast<size_t>(path + length - name);
    if (count > capacity)
        count = capacity;
    std::memcpy(out, name, count);
    return count;
}

}  // namespace

// The file that runs, as /proc names it; without /proc (a container or a
// chroot that lacks it), the path the process was started with.
size_t ExecutableName(char* out, size_t capacity)
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) {
        path[length] = '\0';
        return CopyBaseName(path, WithoutDeletedMark(path, static_cast<size_t>(length)), out, capacity);
    }
    const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    return started == nullptr ? 0 : CopyBaseName(started, std::strlen(started), out, capacity);
}

// Of the named errors, Linux has only the missing file; its numbers 4, 5,
// 100 and 101 mean other things.
int NamedErrorCode(int code)
{
    return code == ENOENT ? kErrorFileNotFound : 0;
}

// The place as the executable's own symbols and line table name it, which is
// what addr2line takes: the offset from the load base for a
// position-independent executable, the address itself for one linked at a
// fixed address (the static release link).
uint32_t ProgramOffset(const void* address)
{
    const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(__ehdr_start);
    const uintptr_t base = header->e_type == ET_DYN ? reinterpret_cast<uintptr_t>(__ehdr_start) : 0;
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address) - base);
}

void StartProcess()
{
    // A write to a pipe whose reader has gone, or one beyond the file size
    // limit (ulimit -f), is then an ordinary failed write, which the program
    // reports, rather than the signal that ends the process without a word.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

void EndProcess(int status)
{
    _exit(status);
}
