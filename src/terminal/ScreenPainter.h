#pragma once
#include "platform/Geometry.h"
#include "terminal/ScreenModel.h"

class DeviceContext;

// Draws a screen model's cells: the one thing every emulation's picture is made by. The ANSI
// terminal's painter draws with the bitmap font, the VT terminal's with the scalable one; both
// read only the cells of the model they are given (the live screen, or the view into the
// history with the selection in reverse).
class ScreenPainter {
public:
    virtual ~ScreenPainter() = default;
    // Paints the cells of screen that the dirty rectangle (client pixels) touches.
    virtual void PaintCells(DeviceContext& dc, const ScreenModel& screen, const TRect& dirty) = 0;
};
