// A stimulator that appends one line per call, "name a b c d" with the arguments it received,
// to the file named by $ZEL_RECORDER_LOG. readval gives $ZEL_RECORDER_READVAL (default 1000)
// plus the number of earlier readval calls; readtop gives $ZEL_RECORDER_READTOP when it is set,
// otherwise 1 on every third call.
#include "stimulation/pluginapi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int g_readvals = 0;
int g_readtops = 0;

void Log(const char* name, int n, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0) {
    const char* path = std::getenv("ZEL_RECORDER_LOG");
    if (!path || !*path) return;
    FILE* f = std::fopen(path, "a");
    if (!f) return;
    const int32_t args[4] = {a, b, c, d};
    std::fputs(name, f);
    for (int i = 0; i < n; ++i) std::fprintf(f, " %d", static_cast<int>(args[i]));
    std::fputc('\n', f);
    std::fclose(f);
}

void Text(char* text, int32_t size, const char* what) {
    if (!text || size <= 0) return;
    std::snprintf(text, static_cast<std::size_t>(size), "%s", what);
}

}  // namespace

#define ZEL_REC4(name)                                                           \
    ZEL_PLUGIN_EXPORT int32_t name(int32_t a, int32_t b, int32_t c, int32_t d) { \
        Log(#name, 4, a, b, c, d);                                               \
        return 0;                                                                \
    }
#define ZEL_REC2(name)                                     \
    ZEL_PLUGIN_EXPORT int32_t name(int32_t a, int32_t b) { \
        Log(#name, 2, a, b);                               \
        return 0;                                          \
    }
#define ZEL_REC0(name)                     \
    ZEL_PLUGIN_EXPORT int32_t name(void) { \
        Log(#name, 0);                     \
        return 0;                          \
    }

ZEL_REC4(initdevice)
ZEL_REC2(finitdevice)
ZEL_REC4(initcalib)
ZEL_REC0(calib)
ZEL_REC2(finitcalib)
ZEL_REC4(initpursuit)
ZEL_REC0(pursuit)
ZEL_REC2(finitpursuit)
ZEL_REC0(fixationon)
ZEL_REC0(fixationoff)
ZEL_REC0(irrigationon)
ZEL_REC0(irrigationoff)
ZEL_REC4(initsaccade)
ZEL_REC4(saccade)
ZEL_REC2(finitsaccade)
ZEL_REC4(initopto)
ZEL_REC0(opto)
ZEL_REC2(finitopto)

ZEL_PLUGIN_EXPORT int32_t readtop(void) {
    Log("readtop", 0);
    const char* value = std::getenv("ZEL_RECORDER_READTOP");
    if (value && *value) return std::atoi(value);
    return (++g_readtops % 3) == 0 ? 1 : 0;
}

ZEL_PLUGIN_EXPORT int32_t readval(void) {
    Log("readval", 0);
    const char* base = std::getenv("ZEL_RECORDER_READVAL");
    return (base && *base ? std::atoi(base) : 1000) + g_readvals++;
}

ZEL_PLUGIN_EXPORT int32_t info(char* text, int32_t size) {
    Log("info", 0);
    Text(text, size, "RECORDER: logs every call");
    return 0;
}

ZEL_PLUGIN_EXPORT int32_t versioninfo(char* text, int32_t size) {
    Text(text, size, "RECORDER 1.0");
    return 0;
}

ZEL_PLUGIN_DECLARE_INTERFACE_VERSION()
