#pragma once
// A scripted gaze for the virtual camera: the eye follows a list of timed positions, linearly
// between them, and holds the last one.
//
// Script text, one point a line, "#" starts a comment:
//     <seconds> <horizontal deg> <vertical deg> [<pupil scale> [<blink 0|1>]]

#include "sim/lab.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zel::sim {

class ScriptedGaze : public GazeSource {
public:
    struct Point {
        double t = 0.0;
        EyeState eye;
    };
    explicit ScriptedGaze(std::vector<Point> points);
    // Empty when the text holds no valid point.
    static std::optional<ScriptedGaze> Parse(const std::string& text);
    EyeState EyeAt(double t) override;
    const std::vector<Point>& Points() const { return m_points; }

private:
    std::vector<Point> m_points;
};

// A gaze given by a function of time (tests, benchmarks).
class FunctionGaze : public GazeSource {
public:
    explicit FunctionGaze(std::function<EyeState(double)> fn) : m_fn(std::move(fn)) {}
    EyeState EyeAt(double t) override { return m_fn(t); }

private:
    std::function<EyeState(double)> m_fn;
};

}  // namespace zel::sim
