// Pixel geometry of a grid, one axis at a time: per-item pixels and their prefix sums, the
// fixed part (with an item that may be pinned to the far edge: the side column at the right,
// the total row as a footer), frozen data items that stay on screen, and the scrolling part
// that starts at the first scrolling item ("first"). Everything that depends on scrolling takes
// `first` as an argument, so one geometry serves any scroll position.
//
// Screen order along an axis: fixed items (the pinned one left out), frozen items, scrolling
// items from `first`, then the pinned item right after the last item or at the far edge,
// whichever comes first. Scroll positions count visible items, not pixels.
#pragma once

#include <vector>

namespace kesta::sheet {

class AxisGeometry
{
public:
    struct Setup
    {
        int fixed = 0; // fixed items 0..fixed-1
        int pinned = -1; // a fixed item drawn at the far edge, or -1
        int frozenEnd = 0; // first scrolling item; fixed..frozenEnd-1 are frozen
        int viewport = 0; // length of the view in pixels
    };

    // Where an item lies on screen.
    enum class Region { Fixed, Frozen, Scrolling, Pinned, None };

    // A run of consecutive items drawn next to each other, for painting.
    struct Segment
    {
        Region region = Region::None;
        int first = 0;
        int last = -1;
        int screenStart = 0; // pixel where item `first` starts
    };

    AxisGeometry() = default;
    // pixels: the pixel length of every item (0 for hidden ones).
    AxisGeometry(std::vector<int> itemPixels, Setup setup);

    int count() const { return static_cast<int>(m_pixels.size()); }
    int pixels(int index) const;
    bool isShown(int index) const { return pixels(index) > 0; }
    const Setup &setup() const { return m_setup; }
    int firstScrolling() const { return m_setup.frozenEnd; }

    // Pixels of items first..last (empty when last < first).
    long long span(int first, int last) const;
    // Pixel where the scrolling area starts and where it ends (the pinned item or the view's
    // edge); end >= start.
    int scrollStart() const { return m_scrollStart; }
    int scrollEnd() const { return m_scrollEnd; }
    // Screen position of an item's start; scrolled-out items get positions outside the view.
    long long position(int index, int first) const;
    Region regionOf(int index) const;

    // The shown item at or after (dir > 0) / at or before (dir < 0) `index` within lo..hi,
    // or -1.
    int shownFrom(int index, int dir, int lo, int hi) const;
    // The shown item nearest to `index` in direction dir within lo..hi, else the nearest one
    // back, else -1.
    int nearestShown(int index, int dir, int lo, int hi) const;
    // Number of shown items in lo..hi.
    int shownCount(int lo, int hi) const;
    // The shown item `steps` shown items away from `index` (negative: back), stopping at the
    // first or last shown item of lo..hi; -1 when lo..hi shows nothing.
    int stepShown(int index, int steps, int lo, int hi) const;

    // A valid first scrolling item near `first`: shown, within the scrolling items and not
    // past maxFirst(). With no shown scrolling item, firstScrolling().
    int normalizeFirst(int first) const;
    // The smallest first that shows the last item fully: scrolling stops there.
    int maxFirst() const { return m_maxFirst; }
    // Scroll range and position in shown items.
    int scrollMax() const;
    int scrollPosition(int first) const;
    int firstAtScrollPosition(int position) const;
    // The first that keeps `index` fully in view (when it fits), changing `first` as little as
    // possible. Fixed and frozen items need no scrolling.
    int scrollIntoView(int first, int index) const;
    // Moves `first` by `steps` shown items (negative: back), within the scroll range.
    int scrollBy(int first, int steps) const;

    // The last shown scrolling item lying fully inside the scrolling area, or -1.
    int lastFullyVisible(int first) const;
    // Number of shown scrolling items fully inside the scrolling area.
    int fullyVisibleCount(int first) const;
    bool isFullyVisible(int index, int first) const;

    // The item under a pixel and its region; -1 and Region::None outside every item.
    int itemAt(long long pixel, int first, Region *region = nullptr) const;
    // The segments drawn for a scroll position, in screen order.
    std::vector<Segment> segments(int first) const;

private:
    int indexAtOffset(long long offset) const; // item holding a prefix-sum offset
    long long pinnedPosition() const;

    std::vector<int> m_pixels;
    std::vector<long long> m_start; // m_start[i]: pixels of items 0..i-1 (count + 1 values)
    std::vector<int> m_shownBefore; // shown items among 0..i-1 (count + 1 values)
    Setup m_setup;
    int m_fixedPixels = 0; // fixed items without the pinned one
    int m_scrollStart = 0;
    int m_scrollEnd = 0;
    int m_maxFirst = 0;
};

// Both axes of a grid.
struct GridGeometry
{
    AxisGeometry cols;
    AxisGeometry rows;
};

} // namespace kesta::sheet
