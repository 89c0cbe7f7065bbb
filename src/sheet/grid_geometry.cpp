// Axis geometry over prefix sums: every position is a sum lookup and every hit test a binary
// search, so nothing here walks the items one by one.
#include "sheet/grid_geometry.hpp"

#include <algorithm>

namespace kesta::sheet {

// Cleans the setup before anything uses it: negative item pixels become 0, fixed is clamped to
// 0..count, a pinned index outside 0..fixed-1 becomes -1, frozenEnd is clamped to fixed..count and
// viewport to at least 0. It then builds both prefix tables and derives the area bounds and
// m_maxFirst from them.
AxisGeometry::AxisGeometry(std::vector<int> itemPixels, Setup setup)
    : m_pixels(std::move(itemPixels))
{
    const int n = count();
    for (int &px : m_pixels)
        px = std::max(px, 0);
    setup.fixed = std::clamp(setup.fixed, 0, n);
    if (setup.pinned < 0 || setup.pinned >= setup.fixed)
        setup.pinned = -1;
    setup.frozenEnd = std::clamp(setup.frozenEnd, setup.fixed, n);
    setup.viewport = std::max(setup.viewport, 0);
    m_setup = setup;

    m_start.assign(static_cast<std::size_t>(n) + 1, 0);
    m_shownBefore.assign(static_cast<std::size_t>(n) + 1, 0);
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        m_start[k + 1] = m_start[k] + m_pixels[k];
        m_shownBefore[k + 1] = m_shownBefore[k] + (m_pixels[k] > 0 ? 1 : 0);
    }
    // The pinned item is drawn at the far edge, so its pixels come off the fixed part and off the
    // viewport's scrolling end.
    const long long pinnedPx = setup.pinned >= 0 ? pixels(setup.pinned) : 0;
    m_fixedPixels = static_cast<int>(span(0, setup.fixed - 1) - pinnedPx);
    m_scrollStart = static_cast<int>(m_fixedPixels + span(setup.fixed, setup.frozenEnd - 1));
    m_scrollEnd = std::max<int>(m_scrollStart, static_cast<int>(setup.viewport - pinnedPx));

    // Scrolling stops at the smallest first from which the rest fits.
    const long long area = m_scrollEnd - m_scrollStart;
    // m_start[f] >= target means items f..last add up to no more than the area. For example,
    // pixels 10, 20, 30 with no fixed or frozen items and a 45-pixel view: target is 60 - 45 = 15
    // and the search over 0, 10, 30, 60 stops at index 2, since items 2..2 take 30 pixels and
    // items 1..2 would take 50.
    const long long target = m_start.back() - area;
    const auto begin = m_start.begin() + setup.frozenEnd;
    int f = static_cast<int>(std::lower_bound(begin, m_start.end(), target) - m_start.begin());
    const int lastItem = n - 1;
    // f is count() when not even the last item fits (a zero area); then, as when nothing is shown
    // from f on, the last shown scrolling item is taken. With no shown scrolling item at all,
    // m_maxFirst is frozenEnd, which can equal count().
    int shown = f <= lastItem ? shownFrom(f, 1, setup.frozenEnd, lastItem) : -1;
    if (shown < 0)
        shown = shownFrom(lastItem, -1, setup.frozenEnd, lastItem);
    m_maxFirst = shown < 0 ? setup.frozenEnd : shown;
}

int AxisGeometry::pixels(int index) const
{
    if (index < 0 || index >= count())
        return 0;
    return m_pixels[static_cast<std::size_t>(index)];
}

long long AxisGeometry::span(int first, int last) const
{
    first = std::max(first, 0);
    last = std::min(last, count() - 1);
    if (last < first)
        return 0;
    return m_start[static_cast<std::size_t>(last) + 1] - m_start[static_cast<std::size_t>(first)];
}

AxisGeometry::Region AxisGeometry::regionOf(int index) const
{
    if (index < 0 || index >= count())
        return Region::None;
    if (index == m_setup.pinned)
        return Region::Pinned;
    if (index < m_setup.fixed)
        return Region::Fixed;
    if (index < m_setup.frozenEnd)
        return Region::Frozen;
    return Region::Scrolling;
}

// Uses the span of all scrolling items, not the items from the current first, so the result does
// not depend on scrolling. For example, scrollStart 50, scrolling items of 100 pixels and
// scrollEnd 300 give 150.
long long AxisGeometry::pinnedPosition() const
{
    // A grid that fits has the pinned item right after its last item; one that scrolls has
    // it at the far edge, wherever it is scrolled to.
    const long long contentEnd = m_scrollStart + span(firstScrolling(), count() - 1);
    return std::max<long long>(m_scrollStart, std::min<long long>(m_scrollEnd, contentEnd));
}

long long AxisGeometry::position(int index, int first) const
{
    // Indexes are clamped to 0..count(), so at(count()) is the total length.
    const auto at = [this](int i) {
        return m_start[static_cast<std::size_t>(std::clamp(i, 0, count()))];
    };
    switch (regionOf(index)) {
    case Region::Pinned:
        return pinnedPosition();
    case Region::Fixed: {
        const int pinned = m_setup.pinned;
        // Fixed items after the pinned one move back by its pixels, because the pinned item is
        // drawn elsewhere.
        return at(index) - (pinned >= 0 && pinned < index ? pixels(pinned) : 0);
    }
    case Region::Frozen:
        return m_fixedPixels + at(index) - at(m_setup.fixed);
    case Region::Scrolling:
        // Items before the normalized first get positions below scrollStart.
        return m_scrollStart + at(index) - at(normalizeFirst(first));
    case Region::None:
        break;
    }
    // Out-of-range indexes land just before or just past the view.
    return index < 0 ? -1 : m_setup.viewport + 1;
}

int AxisGeometry::shownFrom(int index, int dir, int lo, int hi) const
{
    lo = std::max(lo, 0);
    hi = std::min(hi, count() - 1);
    if (lo > hi)
        return -1;
    // Forward search: for pixels 0, 5, 0, 7 the table is 0, 0, 1, 1, 2. From index 2 the count
    // before is 1, so the second shown item is wanted; lower_bound stops at entry 4, which is item
    // 3.
    if (dir >= 0) {
        if (index > hi)
            return -1;
        index = std::max(index, lo);
        // The (k+1)-th shown item, k being the number shown before index.
        const int wanted = m_shownBefore[static_cast<std::size_t>(index)] + 1;
        const auto it = std::lower_bound(m_shownBefore.begin(), m_shownBefore.end(), wanted);
        if (it == m_shownBefore.end())
            return -1;
        const int found = static_cast<int>(it - m_shownBefore.begin()) - 1;
        return found <= hi ? found : -1;
    }
    if (index < lo)
        return -1;
    index = std::min(index, hi);
    // Backward search: wanted is the number of shown items among 0..index, and the item where that
    // count is first reached is the last shown one at or before index. In the same example, index
    // 2 wants 1, which is first reached at entry 2, item 1.
    const int wanted = m_shownBefore[static_cast<std::size_t>(index) + 1];
    if (wanted == 0)
        return -1;
    const auto it = std::lower_bound(m_shownBefore.begin(), m_shownBefore.end(), wanted);
    const int found = static_cast<int>(it - m_shownBefore.begin()) - 1;
    return found >= lo ? found : -1;
}

int AxisGeometry::nearestShown(int index, int dir, int lo, int hi) const
{
    const int d = dir < 0 ? -1 : 1;
    const int found = shownFrom(index, d, lo, hi);
    return found >= 0 ? found : shownFrom(index, -d, lo, hi);
}

int AxisGeometry::shownCount(int lo, int hi) const
{
    lo = std::max(lo, 0);
    hi = std::min(hi, count() - 1);
    if (lo > hi)
        return 0;
    return m_shownBefore[static_cast<std::size_t>(hi) + 1]
            - m_shownBefore[static_cast<std::size_t>(lo)];
}

int AxisGeometry::stepShown(int index, int steps, int lo, int hi) const
{
    lo = std::max(lo, 0);
    hi = std::min(hi, count() - 1);
    if (lo > hi || shownCount(lo, hi) == 0)
        return -1;
    // Shown items are numbered by the count of shown items before them.
    const long long firstOrdinal = m_shownBefore[static_cast<std::size_t>(lo)];
    const long long lastOrdinal = m_shownBefore[static_cast<std::size_t>(hi) + 1] - 1;
    // A hidden index takes the ordinal of the next shown item, so zero steps from a hidden item
    // lands on the shown item after it.
    const long long from = m_shownBefore[static_cast<std::size_t>(std::clamp(index, lo, hi))];
    const long long ordinal = std::clamp(from + steps, firstOrdinal, lastOrdinal);
    const auto it = std::lower_bound(
            m_shownBefore.begin(), m_shownBefore.end(), static_cast<int>(ordinal + 1));
    return static_cast<int>(it - m_shownBefore.begin()) - 1;
}

// m_maxFirst is never below firstScrolling(). When the scrolling part has no shown item, the
// result is firstScrolling(), which may equal count(), so callers test against count().
int AxisGeometry::normalizeFirst(int first) const
{
    const int lo = firstScrolling();
    const int f = std::clamp(first, lo, std::max(lo, m_maxFirst));
    const int found = nearestShown(f, 1, lo, m_maxFirst);
    return found >= 0 ? found : lo;
}

int AxisGeometry::scrollPosition(int first) const
{
    return shownCount(firstScrolling(), normalizeFirst(first) - 1);
}

int AxisGeometry::scrollMax() const
{
    return scrollPosition(m_maxFirst);
}

int AxisGeometry::firstAtScrollPosition(int position) const
{
    position = std::clamp(position, 0, scrollMax());
    // Asks for the (position + 1)-th shown item counted from the first scrolling item.
    const int wanted = m_shownBefore[static_cast<std::size_t>(firstScrolling())] + position + 1;
    const auto it = std::lower_bound(m_shownBefore.begin(), m_shownBefore.end(), wanted);
    if (it == m_shownBefore.end())
        return normalizeFirst(firstScrolling());
    return normalizeFirst(static_cast<int>(it - m_shownBefore.begin()) - 1);
}

int AxisGeometry::scrollBy(int first, int steps) const
{
    const long long position = static_cast<long long>(scrollPosition(first)) + steps;
    return firstAtScrollPosition(static_cast<int>(std::clamp<long long>(position, 0, scrollMax())));
}

bool AxisGeometry::isFullyVisible(int index, int first) const
{
    switch (regionOf(index)) {
    case Region::Fixed:
    case Region::Frozen:
        return position(index, first) + pixels(index) <= m_setup.viewport;
    case Region::Pinned:
        return true;
    case Region::Scrolling:
        return index >= normalizeFirst(first)
                && position(index, first) + pixels(index) <= m_scrollEnd;
    case Region::None:
        break;
    }
    return false;
}

// An index before first becomes the new first. An index past the view is brought in as the last
// item, taking the smallest f whose items f..index fit in the area.
int AxisGeometry::scrollIntoView(int first, int index) const
{
    first = normalizeFirst(first);
    if (index < firstScrolling() || index >= count())
        return first;
    if (index < first)
        return normalizeFirst(index);
    if (isFullyVisible(index, first))
        return first;
    const long long area = m_scrollEnd - m_scrollStart;
    const long long target = m_start[static_cast<std::size_t>(index) + 1] - area;
    const auto begin = m_start.begin() + first;
    const auto end = m_start.begin() + index + 1;
    int f = static_cast<int>(std::lower_bound(begin, end, target) - m_start.begin());
    // lower_bound gives index + 1 when even the item alone is longer than the area. The item then
    // starts the area and its end is cut.
    f = std::min(f, index);
    const int shown = shownFrom(f, 1, firstScrolling(), index);
    return normalizeFirst(shown >= 0 ? shown : index);
}

// upper_bound finds the first item end past the limit; the item two entries back is the last one
// ending within it. For example, ends 10, 30, 60 from first 0 with a 45-pixel area give item 1. A
// first item too long for the area gives -1.
int AxisGeometry::lastFullyVisible(int first) const
{
    first = normalizeFirst(first);
    if (first >= count())
        return -1;
    const long long limit =
            m_start[static_cast<std::size_t>(first)] + (m_scrollEnd - m_scrollStart);
    // The last item whose end lies within the limit.
    const auto it = std::upper_bound(m_start.begin() + first + 1, m_start.end(), limit);
    const int last = static_cast<int>(it - m_start.begin()) - 2;
    if (last < first)
        return -1;
    return shownFrom(last, -1, first, count() - 1);
}

int AxisGeometry::fullyVisibleCount(int first) const
{
    const int last = lastFullyVisible(first);
    return last < 0 ? 0 : shownCount(normalizeFirst(first), last);
}

// upper_bound skips zero-pixel items that share a start, so an offset on a hidden item's start
// hits the next shown one. An offset below 0 gives -1 and one at or past the total gives count();
// callers reject both.
int AxisGeometry::indexAtOffset(long long offset) const
{
    const auto it = std::upper_bound(m_start.begin(), m_start.end(), offset);
    return static_cast<int>(it - m_start.begin()) - 1;
}

int AxisGeometry::itemAt(long long pixel, int first, Region *region) const
{
    Region where = Region::None;
    int found = -1;
    const int pinned = m_setup.pinned;
    if (pixel >= 0 && pixel < m_setup.viewport) {
        // The pinned item is tested first. When the grid fits, it is drawn inside the scrolling
        // range, where the scrolling test would find no item.
        const long long pinnedAt = pinned >= 0 ? pinnedPosition() : 0;
        if (pinned >= 0 && pixel >= pinnedAt && pixel < pinnedAt + pixels(pinned)) {
            where = Region::Pinned;
            found = pinned;
        } else if (pixel < m_fixedPixels) {
            long long offset = pixel;
            // Turns a screen pixel back into a prefix offset by adding the pixels of the pinned
            // item left out before it.
            if (pinned >= 0 && offset >= m_start[static_cast<std::size_t>(pinned)])
                offset += pixels(pinned);
            const int i = indexAtOffset(offset);
            if (i >= 0 && i < m_setup.fixed && i != pinned) {
                where = Region::Fixed;
                found = i;
            }
        } else if (pixel < m_scrollStart) {
            const int i = indexAtOffset(
                    pixel - m_fixedPixels + m_start[static_cast<std::size_t>(m_setup.fixed)]);
            if (i >= m_setup.fixed && i < m_setup.frozenEnd) {
                where = Region::Frozen;
                found = i;
            }
        } else if (pixel < m_scrollEnd) {
            const int f = normalizeFirst(first);
            if (f < count()) {
                const int i =
                        indexAtOffset(pixel - m_scrollStart + m_start[static_cast<std::size_t>(f)]);
                // A pixel past the last item's end gives count() and is left as None.
                if (i >= f && i < count()) {
                    where = Region::Scrolling;
                    found = i;
                }
            }
        }
    }
    if (region)
        *region = where;
    return found;
}

std::vector<AxisGeometry::Segment> AxisGeometry::segments(int first) const
{
    std::vector<Segment> out;
    const int pinned = m_setup.pinned;
    const auto add = [&](Region region, int a, int b, long long at) {
        if (b >= a)
            out.push_back(Segment { region, a, b, static_cast<int>(at) });
    };
    if (pinned >= 0) {
        add(Region::Fixed, 0, pinned - 1, 0);
        // position(pinned + 1) equals m_start[pinned], the place where the fixed items after the
        // pinned one resume.
        add(Region::Fixed, pinned + 1, m_setup.fixed - 1, position(pinned + 1, first));
    } else {
        add(Region::Fixed, 0, m_setup.fixed - 1, 0);
    }
    add(Region::Frozen, m_setup.fixed, m_setup.frozenEnd - 1, m_fixedPixels);
    const int f = normalizeFirst(first);
    if (f < count() && m_scrollEnd > m_scrollStart) {
        // Items that start inside the scrolling area, the last one perhaps cut.
        const long long limit =
                m_start[static_cast<std::size_t>(f)] + (m_scrollEnd - m_scrollStart);
        // The search stops before the final prefix entry, so when every item from f starts before
        // the limit, the run ends at the last item.
        const auto it = std::lower_bound(m_start.begin() + f, m_start.end() - 1, limit);
        add(Region::Scrolling, f, static_cast<int>(it - m_start.begin()) - 1, m_scrollStart);
    }
    // Added last because it is drawn at or past scrollStart.
    if (pinned >= 0)
        add(Region::Pinned, pinned, pinned, pinnedPosition());
    return out;
}

} // namespace kesta::sheet
