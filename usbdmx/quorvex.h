/* Quorvex: driver library of the Ferrant USB-DMX interface.
 *
 * Both entry points take a command, a length and a byte buffer owned by the
 * caller (it may be null) and answer a status code. The buffer is read (and
 * for commands 308/808 written) only during the call. QuorvexCommand passes
 * its arguments on to FerrantCommand unchanged. */
#ifndef QUORVEX_H
#define QUORVEX_H

#include <stdint.h>

#if defined(QUORVEX_BUILDING)
#define QUORVEX_EXPORT __attribute__((visibility("default")))
#else
#define QUORVEX_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

QUORVEX_EXPORT int32_t FerrantCommand(int32_t command, int32_t length, uint8_t* buffer);
QUORVEX_EXPORT int32_t QuorvexCommand(int32_t command, int32_t length, uint8_t* buffer);

/* Pointer types for callers that bind the library at run time. */
typedef int32_t (*FerrantCommandFn)(int32_t command, int32_t length, uint8_t* buffer);
typedef int32_t (*QuorvexCommandFn)(int32_t command, int32_t length, uint8_t* buffer);

#ifdef __cplusplus
}
#endif

#endif
