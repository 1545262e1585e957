// The painter's internals, shared by Painter and Mask: turning a shape into rows of pixel
// coverage, and the three-pass box blur. Not for use outside src/platform/paint/.
#pragma once
#include <vector>

#include "platform/paint/Shape.h"

namespace vt::paint_detail {

// Half-open pixel rectangle [x0, x1) x [y0, y1).
struct Region {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

Region Intersect(Region a, Region b);
// The pixels touched by a box grown by `grow` pixels, clipped to `clip`; safe for NaN and
// coordinates far outside int range.
Region Cover(Bounds b, float grow, Region clip);

// Receives the coverage of pixels x0..x1-1 of row y, coverage[i] for pixel x0 + i, in [0, 1].
class RowSink {
public:
    virtual void Row(int y, int x0, int x1, const float* coverage) = 0;

protected:
    ~RowSink() = default;
};

struct Edge {
    float x0, y0, x1, y1;
};

struct Crossing {
    float x;
    int dir;
};

// Buffers reused from one draw to the next, so that drawing does not allocate once warm.
struct Scratch {
    std::vector<float> cov, diff, mask, blur;
    std::vector<Edge> edges, active;
    std::vector<Crossing> crossings;
    std::vector<double> line;
    std::vector<Color> colours;  // one row of paint
};
// The calling thread's, kept from one picture to the next: a thread that paints picture after
// picture (painting ahead) grows them to its largest once. Nothing that uses them calls back
// into drawing while it does.
Scratch& ThreadScratch();

// strokeWidth <= 0 fills the shape; above 0 it covers a band of that width centred on the
// outline. Only rows and columns inside `clip` are reported.
void Rasterize(const Shape& shape, float strokeWidth, Region clip, Scratch& scratch, RowSink& sink);

// Three box-blur passes along each axis, each of radius `radius` / 3 (fractional radii
// included); values beyond the plane count as zero. line and tmp are work buffers.
void BlurPlane(float* data, int width, int height, float radius, std::vector<double>& line, std::vector<float>& tmp);

// The margin a blur of this radius spreads into.
int BlurMargin(float radius);

}  // namespace vt::paint_detail
