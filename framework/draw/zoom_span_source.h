#pragma once
// Where the zoomed span lies in the main window of the zoom layout. The horizontal system
// implements it from its record; without one the drawer marks no span.

struct ZoomSpan {
    int startColumn;
    int endColumn;
};

class ZoomSpanSource {
public:
    virtual ~ZoomSpanSource() = default;
    // Screen columns of the span's two edges.
    virtual ZoomSpan GetZoomSpan() const = 0;
};
