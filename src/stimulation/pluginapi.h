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

/* The interface this header describes, as major x 100 + minor. A new minor version only adds
   to the interface; a new major version changes what an existing entry takes or does. */
#define ZEL_PLUGIN_INTERFACE_MAJOR 1
#define ZEL_PLUGIN_INTERFACE_MINOR 0
#define ZEL_PLUGIN_INTERFACE_VERSION (ZEL_PLUGIN_INTERFACE_MAJOR * 100 + ZEL_PLUGIN_INTERFACE_MINOR)

#ifdef __cplusplus
}
#endif

// Exported names and their forms:
//   initdevice(4) finitdevice(2) readtop(0) initcalib(4) calib(0) finitcalib(2)
//   initpursuit(4) pursuit(0) finitpursuit(2) fixationon(0) fixationoff(0)
//   irrigationon(0) irrigationoff(0) readval(0) initsaccade(4) saccade(4) finitsaccade(2)
//   initopto(4) opto(0) finitopto(2) info(text)
// plus versioninfo(text): the plug-in's name and version for the information window,
// and zel_plugin_interface_version(0): the interface version the plug-in was built for
// (ZEL_PLUGIN_INTERFACE_VERSION of its copy of this header). Both are optional. A plug-in
// without zel_plugin_interface_version is driven as before (version unknown); one built for a
// newer major version than the system's is refused: none of its other entries is called.
#define ZEL_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

// Defines zel_plugin_interface_version for the version of this header; one line in a plug-in.
#define ZEL_PLUGIN_DECLARE_INTERFACE_VERSION()                     \
    ZEL_PLUGIN_EXPORT int32_t zel_plugin_interface_version(void) { \
        return ZEL_PLUGIN_INTERFACE_VERSION;                       \
    }
