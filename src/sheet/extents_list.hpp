// Column widths or row heights of a sheet in hundredths of a millimetre (2540 to the inch):
// a sparse list in which a missing entry means the default extent. A negative extent hides
// the item and remembers its size; any extent below 1 counts as hidden. Extents stay within
// +-32766, the range the sheet files can hold.
#pragma once

#include "sheet/row_col_action.hpp"

#include <cstdint>
#include <map>

namespace kesta::sheet {

inline constexpr int kMaxExtent = 32766;

// Pixels of an extent at a resolution (pixels per inch) and zoom factor: round(extent x ppi x
// zoom / 2540); hidden extents (below 1) take no pixels.
int extentToPixels(int extent, long double ppi, long double zoom);

// The extent a length in pixels stands for at a resolution and zoom, clamped to 0..32766.
int pixelsToExtent(long long pixels, long double ppi, long double zoom);

class ExtentsList
{
public:
    explicit ExtentsList(int defaultExtent);

    int defaultExtent() const { return m_default; }
    // Refuses (false) a default below 1, clamps one above 32766, and drops every entry: all
    // items take the new default.
    bool setDefaultExtent(int extent);

    // The stored extent of an item, or the default.
    int extent(int index) const;
    bool isHidden(int index) const { return extent(index) < 1; }
    // Stores an extent clamped to +-32766; an extent equal to the default needs no entry.
    void setExtent(int index, int extent);
    // Hides an item, remembering its size (a hidden item stays as it is).
    void hide(int index);
    // Shows a hidden item with its remembered size; an extent of exactly 0 has none and gets
    // the default.
    void show(int index);

    // Follows a row action (rows list) or a column action (columns list): inserted items take
    // the default, deleted ones drop their entries, moved ones take theirs along. Items pushed
    // past lastIndex are dropped. Actions of the other direction change nothing.
    void applyAction(const ActionSpec &action, bool rowsList, int lastIndex);

    // Drops every entry.
    void clear() { m_entries.clear(); }
    // The individual extents by index, for sheet files.
    const std::map<int, std::int16_t> &entries() const { return m_entries; }

private:
    int m_default;
    std::map<int, std::int16_t> m_entries;
};

} // namespace kesta::sheet
