// Small value types shared by the grid, its navigator and its editor: options, keys, cell
// colours and cell states. Colours are 0x00BBGGRR values.
#pragma once

#include <cstdint>
#include <string>

namespace kesta::sheet {

// The grid's Options set.
enum GridOption : std::uint32_t {
    goRangeSelect = 1u << 0,
    goDrawFocusSelected = 1u << 1,
    goRowSizing = 1u << 2,
    goColSizing = 1u << 3,
    goRowMoving = 1u << 4,
    goColMoving = 1u << 5,
    goEditing = 1u << 6,
    goTabs = 1u << 7,
    goRowSelect = 1u << 8,
    goAlwaysShowEditor = 1u << 9,
    goThumbTracking = 1u << 10,
};
using GridOptions = std::uint32_t;

enum class Key {
    None,
    Left,
    Right,
    Up,
    Down,
    PageUp,
    PageDown,
    Home,
    End,
    F2,
    Enter,
    Delete,
    Escape,
    Backspace,
    Tab,
    Character, // KeyPress::text holds the character (UTF-8)
};

enum KeyModifier : unsigned {
    ModShift = 1u << 0,
    ModCtrl = 1u << 1,
    ModAlt = 1u << 2,
};

struct KeyPress
{
    Key key = Key::None;
    unsigned modifiers = 0;
    std::string text;

    bool shift() const { return (modifiers & ModShift) != 0; }
    bool ctrl() const { return (modifiers & ModCtrl) != 0; }
    bool alt() const { return (modifiers & ModAlt) != 0; }
};

// Background of a cell: colour, hatching style (0 plain) and hatching colour.
struct CellColours
{
    std::uint32_t background = 0xFFFFFF;
    std::uint8_t style = 0;
    std::uint32_t styleColour = 0xC0C0C0;
    friend bool operator==(const CellColours &, const CellColours &) = default;
};

// State flags of a painted cell.
enum CellState : unsigned {
    StateSelected = 1u << 0, // inside the selection rectangle
    StateCurrent = 1u << 1, // the current cell
    StateEditing = 1u << 2, // being edited
    StateFixed = 1u << 3, // in the fixed area
    StatePrinting = 1u << 4, // painted for the printer: attribute colours only
    StateCutCopy = 1u << 5, // inside the pending cut or copy rectangle of this sheet
};

// A colour written as 0xRRGGBB, as 0x00BBGGRR.
constexpr std::uint32_t rgbColour(std::uint32_t rrggbb)
{
    return ((rrggbb & 0xFF) << 16) | (rrggbb & 0xFF00) | ((rrggbb >> 16) & 0xFF);
}

} // namespace kesta::sheet
