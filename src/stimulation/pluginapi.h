#pragma once
// The stimulator plug-in interface: a shared library exporting plain C functions by name.
// Every argument and result is a 32-bit integer, except the two text entries, which receive a
// buffer and its size and write a NUL-terminated description into it.
//
// A plug-in may export any subset: the loader turns a missing entry into a call that does
// nothing and returns 0.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t (*ZelEntry0)(void);
typedef int32_t (*ZelEntry2)(int32_t, int32_t);
typedef int32_t (*ZelEntry4)(int32_t, int32_t, int32_t, int32_t);
typedef int32_t (*ZelTextEntry)(char* text, int32_t size);

#ifdef __cplusplus
}
#endif

// Exported names and their forms:
//   initdevice(4) finitdevice(2) readtop(0) initcalib(4) calib(0) finitcalib(2)
//   initpursuit(4) pursuit(0) finitpursuit(2) fixationon(0) fixationoff(0)
//   irrigationon(0) irrigationoff(0) readval(0) initsaccade(4) saccade(4) finitsaccade(2)
//   initopto(4) opto(0) finitopto(2) info(text)
// plus versioninfo(text): the plug-in's name and version for the information window.
#define ZEL_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
