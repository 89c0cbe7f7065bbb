// The block codec: every data block is one complete zlib stream (RFC 1950), compressed in one
// call and inflated into a buffer of known size. Built on libdeflate when it was found at
// configure time (the same stream format, about twice as fast to write and three times as fast
// to read), else on zlib with stream states kept and reset between blocks. Either way any
// valid zlib stream reads back, so archives written by one build read in the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace kesta::archive {

enum class CompressionLevel { Maximum, Normal, Fast, SuperFast, None };

// 9, -1 (zlib's default, level 6), 5, 1, 0.
int zlibLevel(CompressionLevel level);

// "libdeflate" or "zlib": the library this build compresses and inflates blocks with.
std::string_view blockCodecName();

class BlockDeflater
{
public:
    // zlibLevel as zlib counts it: -1 (level 6) or 0 to 9.
    explicit BlockDeflater(int zlibLevel);
    ~BlockDeflater();
    BlockDeflater(const BlockDeflater &) = delete;
    BlockDeflater &operator=(const BlockDeflater &) = delete;

    enum class Outcome { Compressed, NotSmaller, Failed };
    // Compresses size bytes (size > 0) into out, which holds at least size bytes. Compressed
    // means the zlib stream is strictly shorter than the input; its length is in `length`.
    // The same input and level always give the same bytes, whichever deflater runs it.
    Outcome compress(
            const std::uint8_t *in, std::size_t size, std::uint8_t *out, std::size_t &length);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

class BlockInflater
{
public:
    BlockInflater();
    ~BlockInflater();
    BlockInflater(const BlockInflater &) = delete;
    BlockInflater &operator=(const BlockInflater &) = delete;

    // True when the size bytes at in are exactly one complete zlib stream that inflates to
    // exactly `expected` bytes (written to out).
    bool inflate(const std::uint8_t *in, std::size_t size, std::uint8_t *out, std::size_t expected);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace kesta::archive
