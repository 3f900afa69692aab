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

// Whether one rule, "operation@which=action", names request `count`.
bool RuleMatches(const char* rule, const char* operation, long count, const char** action)
{
    const size_t length = std::strlen(operation);
    if (std::strncmp(rule, operation, length) != 0 || rule[length] != '@')
        return false;
    const char* which = rule + length + 1;
    char* rest = const_cast<char*>(which + 1);
    if (*which != '*' && std::strtol(which, &rest, 10) != count)
        return false;
    *action = rest + 1;
    return *rest == '=';
}

// The first rule of SPHERE_FAULTS for request number `count` of `operation`.
Fault FaultFor(const char* operation, long count)
{
    for (const char* rule = std::getenv("SPHERE_FAULTS"); rule != nullptr && *rule != '\0';) {
        const char* action = nullptr;
        if (RuleMatches(rule, operation, count, &action)) {
            if (std::strncmp(action, "short", 5) == 0)
                return {true, 0, std::strtoul(action + 5, nullptr, 10)};
            return {true, static_cast<int>(std::strtol(action, nullptr, 10)), 0};
        }
        rule = std::strchr(rule, ',');
        rule = rule != nullptr ? rule + 1 : nullptr;
    }
    return {false, 0, 0};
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
