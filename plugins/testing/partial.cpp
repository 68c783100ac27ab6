// A stimulator that knows only three of the entry points.
#include "stimulation/pluginapi.h"

namespace {
int g_inits = 0;
}

ZEL_PLUGIN_EXPORT int32_t initdevice(int32_t, int32_t, int32_t, int32_t) {
    return ++g_inits;
}
ZEL_PLUGIN_EXPORT int32_t readtop(void) {
    return 7;
}
ZEL_PLUGIN_EXPORT int32_t readval(void) {
    return 1234;
}
