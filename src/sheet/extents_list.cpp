// Sparse extents: entries only where an item differs from the default.
#include "sheet/extents_list.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kesta::sheet {

namespace {

int clampExtent(long long extent)
{
    // Keeps values within +-32766 so they fit the int16 entries.
    return static_cast<int>(std::clamp<long long>(extent, -kMaxExtent, kMaxExtent));
}

} // namespace

int extentToPixels(int extent, long double ppi, long double zoom)
{
    if (extent < 1)
        return 0;
    // 2540 hundredths of a millimetre make an inch. For example, 500 at 96 ppi and zoom 1.5 gives
    // 28.35, so 28 pixels. The result is capped at 1e9 before narrowing.
    const long double px = static_cast<long double>(extent) * ppi * zoom / 2540.0L;
    if (!std::isfinite(px) || px <= 0)
        return 0;
    return static_cast<int>(std::min<long double>(std::round(px), 1e9L));
}

int pixelsToExtent(long long pixels, long double ppi, long double zoom)
{
    const long double scale = ppi * zoom;
    if (pixels <= 0 || !std::isfinite(scale) || scale <= 0)
        return 0;
    // This inverts extentToPixels. For example, 19 pixels at 96 ppi and zoom 1 give 19 x 2540 / 96
    // = 502.7, so 503.
    const long double extent = std::round(static_cast<long double>(pixels) * 2540.0L / scale);
    return static_cast<int>(std::min<long double>(extent, kMaxExtent));
}

ExtentsList::ExtentsList(int defaultExtent)
    : m_default(std::clamp(defaultExtent, 1, kMaxExtent)) { }

bool ExtentsList::setDefaultExtent(int extent)
{
    if (extent < 1)
        return false;
    m_default = std::min(extent, kMaxExtent);
    // All individual extents are lost, not rescaled.
    m_entries.clear();
    return true;
}

int ExtentsList::extent(int index) const
{
    const auto it = m_entries.find(index);
    return it == m_entries.end() ? m_default : it->second;
}

void ExtentsList::setExtent(int index, int extent)
{
    if (index < 0)
        return;
    const int value = clampExtent(extent);
    // Setting an item back to the default erases its entry, which keeps the map sparse.
    if (value == m_default)
        m_entries.erase(index);
    else
        m_entries[index] = static_cast<std::int16_t>(value);
}

void ExtentsList::hide(int index)
{
    const int current = extent(index);
    // An extent of 0 is already hidden and stays 0.
    if (current > 0)
        setExtent(index, -current);
}

void ExtentsList::show(int index)
{
    const int current = extent(index);
    // For example, -600 becomes 600.
    if (current < 0)
        setExtent(index, -current);
    else if (current == 0)
        setExtent(index, m_default);
}

void ExtentsList::applyAction(const ActionSpec &action, bool rowsList, int lastIndex)
{
    if (isRowAction(action.action) != rowsList)
        return;
    // Entries are gathered first, so moved indices cannot collide with keys still being read. Any
    // entry for which movePosition gives no index is dropped.
    std::vector<std::pair<int, std::int16_t>> moved;
    moved.reserve(m_entries.size());
    for (const auto &[index, value] : m_entries) {
        if (const auto to = movePosition(action, index, lastIndex))
            moved.emplace_back(*to, value);
    }
    m_entries.clear();
    for (const auto &[index, value] : moved)
        m_entries[index] = value;
}

} // namespace kesta::sheet
