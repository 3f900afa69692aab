// Test build only: linked with --wrap=read,--wrap=write, so that every read
// and write request of the platform layer comes here before it reaches the
// system. SPHERE_FAULTS lists the requests to spoil, first match wins:
//   read@3=5        the third read request fails with error number 5
//   write@2=short1  the second write request writes at most 1 byte
//   read@*=short1   every read request returns at most 1 byte
// Requests count from 1, reads and writes (to any descriptor) apart.

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

extern "C" ssize_t __real_read(int descriptor, void* buffer, size_t size);
extern "C" ssize_t __real_write(int descriptor, const void* bytes, size_t size);

namespace {

struct Fault {
    bool matches;
    int error;     // non-zero: the request fails with it
    size_t limit;  // otherwise the most bytes the request moves
};

// The rule of SPHERE_FAULTS for request number `count` of `operation`.
Fault FaultFor(const char* operation, long count)
{
    Fault fault{false, 0, 0};
    const char* rules = std::getenv("SPHERE_FAULTS");
    const size_t length = std::strlen(operation);
    for (const char* rule = rules; rule && *rule; rule = std::strchr(rule, ',') ? std::strchr(rule, ',') + 1 : nullptr) {
        if (std::strncmp(rule, operation, length) != 0 || rule[length] != '@')
            continue;
        char* rest = nullptr;
        const char* which = rule + length + 1;
        if (*which == '*')
            rest = const_cast<char*>(which + 1);
        else if (std::strtol(which, &rest, 10) != count)
            continue;
        if (*rest != '=')
            continue;
        ++rest;
        fault.matches = true;
        if (std::strncmp(rest, "short", 5) == 0)
            fault.limit = std::strtoul(rest + 5, nullptr, 10);
        else
            fault.error = static_cast<int>(std::strtol(rest, nullptr, 10));
        return fault;
    }
    return fault;
}

long reads;
long writes;

}  // namespace

extern "C" ssize_t __wrap_read(int descriptor, void* buffer, size_t size)
{
    const Fault fault = FaultFor("read", ++reads);
    if (fault.matches && fault.error != 0) {
        errno = fault.error;
        return -1;
    }
    if (fault.matches && fault.limit < size)
        size = fault.limit;
    return __real_read(descriptor, buffer, size);
}

extern "C" ssize_t __wrap_write(int descriptor, const void* bytes, size_t size)
{
    const Fault fault = FaultFor("write", ++writes);
    if (fault.matches && fault.error != 0) {
        errno = fault.error;
        return -1;
    }
    if (fault.matches && fault.limit < size)
        size = fault.limit;
    return __real_write(descriptor, bytes, size);
}
