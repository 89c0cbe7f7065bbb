// The block codec on zlib, for builds without libdeflate: stream states are kept and reset
// between blocks, which gives the same bytes as compress2 without re-allocating per block.
#include "archive/block_codec.hpp"

#include <zlib.h>

namespace kesta::archive {

std::string_view blockCodecName()
{
    return "zlib";
}

struct BlockDeflater::State
{
    explicit State(int zlibLevel) : level(zlibLevel) { }
    ~State()
    {
        if (ready)
            deflateEnd(&stream);
    }
    z_stream stream {};
    int level;
    bool ready = false;
};

BlockDeflater::BlockDeflater(int zlibLevel) : m_state(std::make_unique<State>(zlibLevel)) { }

BlockDeflater::~BlockDeflater() = default;

BlockDeflater::Outcome BlockDeflater::compress(
        const std::uint8_t *in, std::size_t size, std::uint8_t *out, std::size_t &length)
{
    z_stream &s = m_state->stream;
    if (!m_state->ready) {
        if (deflateInit(&s, m_state->level) != Z_OK)
            return Outcome::Failed;
        m_state->ready = true;
    } else if (deflateReset(&s) != Z_OK) {
        return Outcome::Failed;
    }
    s.next_in = const_cast<Bytef *>(in);
    s.avail_in = static_cast<uInt>(size);
    s.next_out = out;
    // Only a stream strictly shorter than the input is kept, so deflate stops at size - 1.
    s.avail_out = static_cast<uInt>(size - 1);
    const int rc = deflate(&s, Z_FINISH);
    if (rc == Z_STREAM_END) {
        length = size - 1 - s.avail_out;
        return Outcome::Compressed;
    }
    if (rc == Z_OK || rc == Z_BUF_ERROR)
        return Outcome::NotSmaller;
    return Outcome::Failed;
}

struct BlockInflater::State
{
    ~State()
    {
        if (ready)
            inflateEnd(&stream);
    }
    z_stream stream {};
    bool ready = false;
};

BlockInflater::BlockInflater() : m_state(std::make_unique<State>()) { }

BlockInflater::~BlockInflater() = default;

bool BlockInflater::inflate(
        const std::uint8_t *in, std::size_t size, std::uint8_t *out, std::size_t expected)
{
    z_stream &s = m_state->stream;
    if (!m_state->ready) {
        if (inflateInit(&s) != Z_OK)
            return false;
        m_state->ready = true;
    } else if (inflateReset(&s) != Z_OK) {
        return false;
    }
    s.next_in = const_cast<Bytef *>(in);
    s.avail_in = static_cast<uInt>(size);
    s.next_out = out;
    s.avail_out = static_cast<uInt>(expected);
    const int rc = ::inflate(&s, Z_FINISH);
    return rc == Z_STREAM_END && s.avail_out == 0 && s.avail_in == 0;
}

} // namespace kesta::archive
