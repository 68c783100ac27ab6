// A stimulator built for the next major version of the interface: it must never be called.
#include "stimulation/pluginapi.h"

#include <cstdlib>

ZEL_PLUGIN_EXPORT int32_t zel_plugin_interface_version(void) {
    return (ZEL_PLUGIN_INTERFACE_MAJOR + 1) * 100;
}
ZEL_PLUGIN_EXPORT int32_t initdevice(int32_t, int32_t, int32_t, int32_t) {
    std::abort();
}
ZEL_PLUGIN_EXPORT int32_t info(char*, int32_t) {
    std::abort();
}
ZEL_PLUGIN_EXPORT int32_t versioninfo(char*, int32_t) {
    std::abort();
}
