#include "sim/scriptedgaze.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace zel::sim {

ScriptedGaze::ScriptedGaze(std::vector<Point> points) : m_points(std::move(points)) {
    std::stable_sort(m_points.begin(), m_points.end(),
                     [](const Point& a, const Point& b) { return a.t < b.t; });
}

std::optional<ScriptedGaze> ScriptedGaze::Parse(const std::string& text) {
    std::vector<Point> points;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<double> v;
        std::string w;
        while (words >> w) {
            double d = 0.0;
            const char* first = w.c_str();
            if (*first == '+') ++first;
            if (std::from_chars(first, w.c_str() + w.size(), d).ec != std::errc()) break;
            if (!std::isfinite(d)) return std::nullopt;  // no time or gaze is infinite
            v.push_back(d);
        }
        if (v.size() < 3) continue;
        Point p;
        p.t = v[0];
        p.eye.horizontalDeg = static_cast<float>(v[1]);
        p.eye.verticalDeg = static_cast<float>(v[2]);
        if (v.size() > 3) p.eye.pupilScale = static_cast<float>(v[3]);
        if (v.size() > 4) p.eye.blink = v[4] != 0.0;
        points.push_back(p);
    }
    if (points.empty()) return std::nullopt;
    return ScriptedGaze(std::move(points));
}

EyeState ScriptedGaze::EyeAt(double t) {
    if (m_points.empty()) return {};
    if (t <= m_points.front().t) return m_points.front().eye;
    if (t >= m_points.back().t) return m_points.back().eye;
    auto it = std::upper_bound(m_points.begin(), m_points.end(), t,
                               [](double v, const Point& p) { return v < p.t; });
    const Point& b = *it;
    const Point& a = *(it - 1);
    const double f = b.t > a.t ? (t - a.t) / (b.t - a.t) : 1.0;
    EyeState e;
    e.horizontalDeg =
        static_cast<float>(a.eye.horizontalDeg + (b.eye.horizontalDeg - a.eye.horizontalDeg) * f);
    e.verticalDeg =
        static_cast<float>(a.eye.verticalDeg + (b.eye.verticalDeg - a.eye.verticalDeg) * f);
    e.pupilScale = static_cast<float>(a.eye.pupilScale + (b.eye.pupilScale - a.eye.pupilScale) * f);
    e.blink = a.eye.blink;  // a blink lasts from its point to the next
    return e;
}

}  // namespace zel::sim
