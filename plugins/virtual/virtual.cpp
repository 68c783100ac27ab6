// The VIRTUAL stimulator. It moves the virtual lab's target, fixation light, irrigator and
// chair; the virtual patient seated in the lab looks at them. Every call is stamped with the
// lab's clock (the time of the last field the camera took).
//
// Semantics where the callers leave them to the plug-in:
//  - Target positions are degrees; positive is towards increasing tracker X (horizontal) or
//    upwards (vertical).
//  - initcalib(period x 100, rate, half amplitude x 100, vertical): a target at -amplitude/2
//    that, from the first calib call on, jumps between -amplitude/2 and +amplitude/2, half a
//    period at each. readtop gives 1 at the field where a cycle starts (the jump to
//    -amplitude/2).
//  - initpursuit(period x 100, amplitude x 100, movement, vertical): 2 sine, 3 linear
//    (triangle), 4 sawtooth; every cycle starts at -amplitude/2, counted from the first pursuit
//    call. readtop gives 1 at the field where a cycle starts.
//  - initsaccade(0, 0, 0, vertical); saccade(current, next, 0, 0) puts the target at `current`
//    degrees at once; readtop gives 1 once, at the first call after that jump.
//  - The target bar reaches 90 degrees either side: farther positions (and amplitudes beyond
//    180 degrees) show at its end.
//  - readval: the chair angle in raw units, 1000 + round(10 x degrees), angles folded into
//    (-180, 180]; so 0 deg reads 1000, -30 deg 700, +30 deg 1300.
//  - fixationon/off switch the fixation light, irrigationon/off the irrigator (which ear and
//    temperature it holds is the operator's setting in the lab).
//  - initopto, opto, finitopto do nothing.
//  - info and versioninfo write a description into the buffer they are given.
//  - zel_plugin_interface_version states the interface of the header it was built with.

#include "sim/control.h"
#include "sim/lab.h"
#include "stimulation/pluginapi.h"

#include <cmath>
#include <cstdio>
#include <mutex>

namespace {

using zel::sim::Control;
using zel::sim::Lab;
using zel::sim::TargetKind;
using zel::sim::TargetMotion;

constexpr int kChairZero = 1000;
constexpr double kChairUnitsPerDegree = 10.0;
// The lab's target bar shows positions within this many degrees of straight ahead; a position
// or an amplitude beyond is shown at the bar's end.
constexpr float kTargetReach = 90.0f;

float Reach(float deg, float limit) {
    return deg < -limit ? -limit : (deg > limit ? limit : deg);
}

enum class Mode { None, Calib, Pursuit, Saccade };

struct State {
    Mode mode = Mode::None;
    TargetMotion motion;  // as set up by init…, anchored at the first per-field call
    bool anchored = false;
    long lastCycle = -1;
    bool topPending = false;
    bool vertical = false;
};

std::mutex g_mutex;
State g_state;

void Publish(const TargetMotion& m) {
    Control().SetTarget(m);
}

// The target waits at its low extreme until the first per-field call starts it moving.
void Prepare(Mode mode, TargetKind kind, float period, float amplitude, int movement,
             bool vertical) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state = State{};
    g_state.mode = mode;
    g_state.vertical = vertical;
    g_state.motion.kind = kind;
    g_state.motion.vertical = vertical;
    g_state.motion.period = period;
    g_state.motion.amplitude = amplitude;
    g_state.motion.movement = movement;
    TargetMotion waiting;
    waiting.kind = TargetKind::Fixed;
    waiting.vertical = vertical;
    waiting.position = -amplitude / 2.0f;
    Publish(waiting);
}

void Anchor() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_state.anchored || (g_state.mode != Mode::Calib && g_state.mode != Mode::Pursuit)) return;
    g_state.anchored = true;
    g_state.motion.start = Lab().Now();
    Publish(g_state.motion);
}

void Stop(Mode mode) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_state.mode != mode) return;
    g_state = State{};
    Publish(TargetMotion{});
}

void Write(char* text, int32_t size, const char* what) {
    if (text && size > 0) std::snprintf(text, static_cast<std::size_t>(size), "%s", what);
}

}  // namespace

ZEL_PLUGIN_EXPORT int32_t initdevice(int32_t, int32_t, int32_t, int32_t) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state = State{};
    Publish(TargetMotion{});
    return 0;
}

ZEL_PLUGIN_EXPORT int32_t finitdevice(int32_t, int32_t) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state = State{};
    Publish(TargetMotion{});
    Control().SetFixationLight(false);
    return 0;
}

ZEL_PLUGIN_EXPORT int32_t readtop(void) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_state.mode == Mode::Saccade) {
        const bool top = g_state.topPending;
        g_state.topPending = false;
        return top ? 1 : 0;
    }
    if (!g_state.anchored || g_state.motion.period <= 0.0f) return 0;
    // Fields land on multiples of 20 ms: a hair of tolerance keeps a cycle start on its field.
    const double elapsed = Lab().Now() - g_state.motion.start;
    const long cycle = static_cast<long>(std::floor(elapsed / g_state.motion.period + 1e-6));
    if (cycle == g_state.lastCycle) return 0;
    g_state.lastCycle = cycle;
    return 1;
}

ZEL_PLUGIN_EXPORT int32_t initcalib(int32_t period, int32_t, int32_t halfAmplitude,
                                    int32_t vertical) {
    Prepare(Mode::Calib, TargetKind::Square, period / 100.0f,
            Reach(2.0f * halfAmplitude / 100.0f, 2.0f * kTargetReach), 0, vertical != 0);
    return 0;
}

ZEL_PLUGIN_EXPORT int32_t calib(void) {
    Anchor();
    return 0;
}

ZEL_PLUGIN_EXPORT int32_t finitcalib(int32_t, int32_t) {
    Stop(Mode::Calib);
    return 0;
}

ZEL_PLUGIN_EXPORT int32_t initpursuit(int32_t period, int32_t amplitude, int32_t movement,
                                      int32_t vertical) {
    Prepare(Mode::Pursuit, TargetKind::Pursuit, period / 100.0f,
            Reach(amplitude / 100.0f, 2.0f * kTargetReach), movement, vertical != 0);
    return 0;
}

ZEL_PLUGIN_EXPORT int32_t pursuit(void) {
    Anchor();
    return 0;
}

ZEL_PLUGIN_EXPORT int32_t finitpursuit(int32_t, int32_t) {
    Stop(Mode::Pursuit);
    return 0;
}

ZEL_PLUGIN_EXPORT int32_t initsaccade(int32_t, int32_t, int32_t, int32_t vertical) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state = State{};
    g_state.mode = Mode::Saccade;
    g_state.vertical = vertical != 0;
    TargetMotion m;
    m.kind = TargetKind::Fixed;
    m.vertical = g_state.vertical;
    Publish(m);
    return 0;
}

ZEL_PLUGIN_EXPORT int32_t saccade(int32_t current, int32_t, int32_t, int32_t) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_state.mode != Mode::Saccade) return 0;
    TargetMotion m;
    m.kind = TargetKind::Fixed;
    m.vertical = g_state.vertical;
    m.position = Reach(static_cast<float>(current), kTargetReach);
    m.start = Lab().Now();
    Publish(m);
    g_state.topPending = true;
    return 0;
}

ZEL_PLUGIN_EXPORT int32_t finitsaccade(int32_t, int32_t) {
    Stop(Mode::Saccade);
    return 0;
}

ZEL_PLUGIN_EXPORT int32_t fixationon(void) {
    Control().SetFixationLight(true);
    return 0;
}

ZEL_PLUGIN_EXPORT int32_t fixationoff(void) {
    Control().SetFixationLight(false);
    return 0;
}

ZEL_PLUGIN_EXPORT int32_t irrigationon(void) {
    Control().StartIrrigation(Lab().Now());
    return 0;
}

ZEL_PLUGIN_EXPORT int32_t irrigationoff(void) {
    Control().StopIrrigation(Lab().Now());
    return 0;
}

ZEL_PLUGIN_EXPORT int32_t readval(void) {
    double a = zel::sim::ChairAngle(Control().Snapshot().chair, Lab().Now());
    if (!std::isfinite(a)) a = 0.0;  // a chair set to no angle at all reads straight ahead
    a = std::fmod(a, 360.0);
    if (a > 180.0) a -= 360.0;
    if (a <= -180.0) a += 360.0;
    return kChairZero + static_cast<int32_t>(std::lround(a * kChairUnitsPerDegree));
}

ZEL_PLUGIN_EXPORT int32_t initopto(int32_t, int32_t, int32_t, int32_t) {
    return 0;
}
ZEL_PLUGIN_EXPORT int32_t opto(void) {
    return 0;
}
ZEL_PLUGIN_EXPORT int32_t finitopto(int32_t, int32_t) {
    return 0;
}

ZEL_PLUGIN_EXPORT int32_t info(char* text, int32_t size) {
    Write(text, size,
          "VIRTUAL: stimulateur du laboratoire virtuel (cible, lumiere de fixation, "
          "irrigateur, fauteuil; fauteuil lu 1000 + 10 x degres)");
    return 0;
}

ZEL_PLUGIN_EXPORT int32_t versioninfo(char* text, int32_t size) {
    Write(text, size, "VIRTUAL 1.0");
    return 0;
}

ZEL_PLUGIN_DECLARE_INTERFACE_VERSION()
