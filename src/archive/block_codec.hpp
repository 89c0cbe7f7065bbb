// The block codec: every data block is one complete zlib stream (RFC 1950), compressed in one
// call and inflated into a buffer of known size. The zlib states are kept and reset between
// blocks, which gives the same bytes as compress2 without re-allocating per block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kesta::archive {

enum class CompressionLevel { Maximum, Normal, Fast, SuperFast, None };

// 9, -1 (zlib's default, level 6), 5, 1, 0.
int zlibLevel(CompressionLevel level);

class BlockDeflater
{
public:
    explicit BlockDeflater(int zlibLevel);
    ~BlockDeflater();
    BlockDeflater(const BlockDeflater &) = delete;
    BlockDeflater &operator=(const BlockDeflater &) = delete;

    enum class Outcome { Compressed, NotSmaller, Failed };
    // Compresses size bytes (size > 0) into out, which holds at least size bytes. Compressed
    // means the zlib stream is strictly shorter than the input; its length is in `length`.
    Outcome compress(
            const std::uint8_t *in, std::size_t size, std::uint8_t *out, std::size_t &length);

private:
    struct State;
    std::unique_ptr<State> m_state;
    int m_level;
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
