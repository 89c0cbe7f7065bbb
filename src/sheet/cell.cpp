// The out-of-line parts of a cell: its text's heap block and the rarely used extras.
#include "sheet/cell.hpp"

namespace kesta::sheet {

// Moving takes the whole 16-byte block, heap pointer and size included, and zeroes the source. The
// source's destructor then frees nothing, and the source reads as an empty in-place text.
CellText::CellText(CellText &&other) noexcept
{
    std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
    std::memset(other.m_bytes, 0, sizeof other.m_bytes);
}

CellText &CellText::operator=(CellText &&other) noexcept
{
    // Without this guard, a self-move would release the block and then copy the zeroed bytes back,
    // leaving the text empty.
    if (this != &other) {
        release();
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        std::memset(other.m_bytes, 0, sizeof other.m_bytes);
    }
    return *this;
}

void CellText::release()
{
    // A heap text keeps its block pointer in the first bytes. Both kinds end with every byte zero,
    // so the tag reads 0: the empty in-place text.
    if (onHeap()) {
        char *p;
        std::memcpy(&p, m_bytes, sizeof p);
        delete[] p;
    }
    std::memset(m_bytes, 0, sizeof m_bytes);
}

void CellText::assign(std::string_view text)
{
    // Heap sizes are stored in 32 bits, so a longer text is cut to UINT32_MAX bytes.
    if (text.size() > UINT32_MAX)
        text = text.substr(0, UINT32_MAX);
    // Up to 15 bytes stay in place with the size in the tag byte. For example, "total" is stored
    // as its 5 bytes with the tag 5.
    if (text.size() <= kTag) {
        // The source may lie in this text's own block: copy before releasing it.
        unsigned char bytes[sizeof m_bytes] = {};
        if (!text.empty())
            std::memcpy(bytes, text.data(), text.size());
        bytes[kTag] = static_cast<unsigned char>(text.size());
        release();
        std::memcpy(m_bytes, bytes, sizeof m_bytes);
        return;
    }
    // An equal heap text is kept as it is, which saves an allocation.
    if (text == view())
        return;
    // The new block is filled before the old one is released. A source lying inside the old block,
    // such as view().substr(1), is therefore still readable while it is copied.
    char *p = new char[text.size()];
    std::memcpy(p, text.data(), text.size());
    release();
    const auto n = static_cast<std::uint32_t>(text.size());
    std::memcpy(m_bytes, &p, sizeof p);
    std::memcpy(m_bytes + sizeof p, &n, sizeof n);
    // The tag kHeap selects the heap layout: the pointer first, then the 32-bit size right after
    // it.
    m_bytes[kTag] = kHeap;
}

void Cell::setDisplayText(std::string_view shown)
{
    // Clearing the display text drops the extras altogether when no child total needs them, so
    // most cells keep `extra` null.
    if (shown.empty()) {
        if (extra && extra->childTotal == 0)
            extra.reset();
        else if (extra)
            extra->displayText.clear();
        return;
    }
    if (!extra)
        extra = std::make_unique<CellExtra>();
    extra->displayText.assign(shown);
}

// A zero total with no display text frees the extras, as setDisplayText does for the opposite
// case.
void Cell::setChildTotal(long double total)
{
    if (total == 0 && (!extra || extra->displayText.empty())) {
        extra.reset();
        return;
    }
    if (!extra)
        extra = std::make_unique<CellExtra>();
    extra->childTotal = total;
}

} // namespace kesta::sheet
