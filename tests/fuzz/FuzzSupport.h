// What every fuzz target shares: the program's diagnostic lines go nowhere, bytes become the
// zero-terminated text the program parses, and a broken promise stops the run loudly.
#ifndef FUZZSUPPORT_H
#define FUZZSUPPORT_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

inline void quietOutput()
{
    static bool quiet = freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
}

// The input as the program holds a body or a file: the bytes and a zero byte after them.
inline std::string textOf(const uint8_t *bytes, size_t size)
{
    return std::string(reinterpret_cast<const char *>(bytes), size);
}

#define FUZZ_CHECK(condition)                                                                      \
    do                                                                                             \
    {                                                                                              \
        if (!(condition))                                                                          \
        {                                                                                          \
            fprintf(stderr, "%s:%d: %s does not hold\n", __FILE__, __LINE__, #condition);          \
            abort();                                                                               \
        }                                                                                          \
    } while (false)

#endif
