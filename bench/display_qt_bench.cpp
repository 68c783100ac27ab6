// One paint of a live trace window: 700 display samples joined by the blue pen, with the
// ruler and the scale bar, through the QPainter backend on an 800 × 600 image.

#include "display/graph.h"
#include "display/ui/qtsurface.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

void BM_PaintTraceWindow(benchmark::State& state) {
    using namespace zel::display;
    QImage image(800, 600, QImage::Format_RGB32);
    std::vector<Point> points(700);
    for (int i = 0; i < 700; ++i)
        points[static_cast<std::size_t>(i)] =
            Point{i, 260 + static_cast<int>(200 * std::sin(i / 23.0))};
    DeviceContext dc;
    dc.SetViewportOrg(50, 40);
    for (auto _ : state) {
        image.fill(QColor(192, 192, 192));
        QPainter painter(&image);
        QPainterSurface surface(painter);
        dc.Attach(&surface);
        dc.IntersectClipRect(0, 0, 700, 520);
        dc.SelectPen(SharedPens().blue);
        dc.Polyline(points);
        dc.SelectClipRect(nullptr);
        DrawTimeRuler(dc, 50, 40, 750, 560, 1000);
        DrawScaleBar(dc, 775, 40, 775, 300, 12, "°");
        dc.Attach(nullptr);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaintTraceWindow)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
