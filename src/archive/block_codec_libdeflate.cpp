// The block codec on libdeflate. Its zlib wrapper writes the same RFC 1950 streams that zlib
// inflates, and its decompressor takes every valid zlib stream, including those zlib wrote.
// A block's output size is always known, so each block is decompressed in one call into a
// buffer of exactly that size.
#include "archive/block_codec.hpp"

#include <libdeflate.h>

namespace kesta::archive {

std::string_view blockCodecName()
{
    return "libdeflate";
}

struct BlockDeflater::State
{
    explicit State(int zlibLevel)
        // libdeflate counts 0 to 9 as zlib does; zlib's default (-1) is its level 6.
        : compressor(libdeflate_alloc_compressor(zlibLevel < 0 ? 6 : zlibLevel))
    {
    }
    ~State()
    {
        if (compressor)
            libdeflate_free_compressor(compressor);
    }
    State(const State &) = delete;
    State &operator=(const State &) = delete;

    libdeflate_compressor *compressor; // null when out of memory or the level is unknown
};

BlockDeflater::BlockDeflater(int zlibLevel) : m_state(std::make_unique<State>(zlibLevel)) { }

BlockDeflater::~BlockDeflater() = default;

BlockDeflater::Outcome BlockDeflater::compress(
        const std::uint8_t *in, std::size_t size, std::uint8_t *out, std::size_t &length)
{
    if (!m_state->compressor)
        return Outcome::Failed;
    // Only a stream strictly shorter than the input is kept; 0 means it did not fit in size - 1.
    const std::size_t n = libdeflate_zlib_compress(m_state->compressor, in, size, out, size - 1);
    if (n == 0)
        return Outcome::NotSmaller;
    length = n;
    return Outcome::Compressed;
}

struct BlockInflater::State
{
    State() : decompressor(libdeflate_alloc_decompressor()) { }
    ~State()
    {
        if (decompressor)
            libdeflate_free_decompressor(decompressor);
    }
    State(const State &) = delete;
    State &operator=(const State &) = delete;

    libdeflate_decompressor *decompressor; // null when out of memory
};

BlockInflater::BlockInflater() : m_state(std::make_unique<State>()) { }

BlockInflater::~BlockInflater() = default;

bool BlockInflater::inflate(
        const std::uint8_t *in, std::size_t size, std::uint8_t *out, std::size_t expected)
{
    if (!m_state->decompressor)
        return false;
    // Without an output-size pointer, libdeflate fails unless the output is exactly `expected`
    // bytes; bytes after the end of the stream are checked for here.
    std::size_t used = 0;
    const libdeflate_result rc = libdeflate_zlib_decompress_ex(
            m_state->decompressor, in, size, out, expected, &used, nullptr);
    return rc == LIBDEFLATE_SUCCESS && used == size;
}

} // namespace kesta::archive
