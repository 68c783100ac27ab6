#pragma once
// The drawing toolkit of every result window and print-out: shared pens, the Arial font
// operations, lines, frames, markers, the text grid cells, the time ruler, the scale bar and
// the compute zones.

#include "display/devicecontext.h"
#include "examination/zonelist.h"

#include <optional>
#include <string>
#include <string_view>

namespace zel::display {

// Created once at start-up and never deleted; all solid and one device pixel wide unless
// their name says otherwise.
struct SharedPenSet {
    Pen red, blue, yellow, orange, green, gray, magenta, cyan, dashedRed, dottedRed;
};
void CreateSharedPens();  // start-up; the set is constant, so calling it again changes nothing
const SharedPenSet& SharedPens();

// Creates an "Arial" font of size points for the context's mapping, makes it the process-wide
// current font and selects it. Pair each with one ReleaseFont on the same context.
Font SelectArialFont(DeviceContext& dc, int sizePoints, bool bold, bool italic);
// Selects the system font; the font that was selected is gone.
void ReleaseFont(DeviceContext& dc);
// The font of the last SelectArialFont, none before the first; reset for tests.
std::optional<Font> CurrentArialFont();
void ResetCurrentArialFont();

void SelectNewPen(DeviceContext& dc, int width, PenStyle style, Color color);
// Selects the shared red pen.
void ReleasePen(DeviceContext& dc);

// Character height plus external leading of the selected font.
int LineHeight(const DeviceContext& dc);

void DrawLine(DeviceContext& dc, int x1, int y1, int x2, int y2);
void DrawFrame(DeviceContext& dc, int left, int top, int right, int bottom);
// value lies between a and b inclusive, whichever is larger.
bool InRange(int value, int a, int b);

// The text grid of the selected font: cell width and height.
Size TextGridCell(const DeviceContext& dc);
void DrawTextCell(DeviceContext& dc, std::string_view text, int column, int row, Color textColor,
                  int columns, unsigned format);
// decimals 0, 1 or 2; any other count prints no decimals. Always a '.' whatever the locale.
void DrawNumberCell(DeviceContext& dc, double value, int decimals, int column, int row,
                    Color textColor, int columns, unsigned format);
std::string FormatFixed(double value, int decimals);

// The device pixels that n pixels of a 96 dpi screen make on dc's device: the fixed offsets of
// the ruler and the scale bar, so that they keep their size on paper too.
int ScreenPixels(const DeviceContext& dc, int n);

// Ticks one second apart above the plot area (device pixels of the client area), with the
// yellow shared pen unless another is given (paper).
void DrawTimeRuler(DeviceContext& dc, int left, int top, int right, int bottom, int timeZoom,
                   const Pen* pen = nullptr);
// Labelled vertical scale bar (device pixels).
void DrawScaleBar(DeviceContext& dc, int x1, int y1, int x2, int y2, int value,
                  std::string_view unit);
// Square of fixed device size centred on a logical point.
void DrawMarker(DeviceContext& dc, int x, int y, int halfSize, Color fill, int frameWidth);

void DrawZoneFrames(DeviceContext& dc, const examination::ZoneList& zones, int y1, int y2);
// Lines from start × scale / 1000 to end × scale / 1000, bounds taken in sample numbers.
void DrawZoneLines(DeviceContext& dc, const examination::ZoneList& zones, int y, int scale);

}  // namespace zel::display
