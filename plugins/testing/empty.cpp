// A loadable library that is no stimulator at all.
#include "stimulation/pluginapi.h"

ZEL_PLUGIN_EXPORT int32_t notastimulator(void) {
    return 1;
}
