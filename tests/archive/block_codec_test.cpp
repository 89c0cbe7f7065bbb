// The block codec against plain zlib: whatever library this build compresses with, its blocks
// must inflate with zlib's own uncompress, and its reader must take every zlib stream that zlib
// can write (all levels, strategies, window sizes, flushes) and nothing but one whole stream
// of exactly the expected length.
#include "archive/block_codec.hpp"
#include "archive_test_support.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace kesta::archive {
namespace {

using namespace test;

// Spreadsheet-like rows whose trailing number comes from a multiply and a modulo, so neighbouring
// rows differ and the text compresses only partly.
std::string sheetLikeText(std::size_t n)
{
    std::string out;
    for (int row = 0; out.size() < n; ++row)
        out += "=SUM(A" + std::to_string(row) + ":BH" + std::to_string(row) + ")\t"
                + std::to_string(row * 7919 % 100003) + "\r\n";
    out.resize(n);
    return out;
}

std::vector<std::uint8_t> bytesOf(const std::string &s)
{
    return { s.begin(), s.end() };
}

// A zlib stream written by zlib itself, with the given parameters, in `pieces` deflate calls
// separated by `flush` (several deflate blocks, empty stored blocks after each flush).
std::string zlibWritten(const std::string &data, int level, int windowBits, int memLevel,
        int strategy, int pieces = 1, int flush = Z_NO_FLUSH)
{
    // Value-initialised, so zalloc, zfree and opaque are null and zlib uses its default allocator.
    z_stream s {};
    EXPECT_EQ(deflateInit2(&s, level, Z_DEFLATED, windowBits, memLevel, strategy), Z_OK);
    // deflateBound covers one finished stream. The extra 64 bytes per piece leave room for what
    // each flush adds, so deflate never runs out of output.
    std::string out(deflateBound(&s, uLong(data.size())) + 64 * std::size_t(pieces), '\0');
    s.next_out = reinterpret_cast<Bytef *>(out.data());
    s.avail_out = uInt(out.size());
    // Adding one keeps pieces times piece at least the data size and keeps the piece nonzero;
    // 65536 bytes in 7 pieces give pieces of 9363.
    const std::size_t piece = data.size() / std::size_t(pieces) + 1;
    // The at == 0 clause gives empty input one deflate call, and that call finishes the stream.
    for (std::size_t at = 0; at < data.size() || at == 0; at += piece) {
        const std::size_t n = std::min(piece, data.size() - at);
        s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data() + at));
        s.avail_in = uInt(n);
        const bool last = at + n >= data.size();
        // Only the last call finishes the stream. Earlier calls use the requested flush and must
        // return Z_OK.
        EXPECT_EQ(deflate(&s, last ? Z_FINISH : flush), last ? Z_STREAM_END : Z_OK);
        if (last)
            break;
    }
    // avail_out is the space deflate left unused, so this trims the buffer to the bytes it
    // produced.
    out.resize(out.size() - s.avail_out);
    deflateEnd(&s);
    return out;
}

// Inflates with the codec into a buffer of exactly `expected` bytes.
bool codecInflates(BlockInflater &inflater, const std::string &stream, std::size_t expected,
        std::string &plain)
{
    std::vector<std::uint8_t> in = bytesOf(stream); // exact size, so ASan sees any over-read
    // The output buffer holds exactly the expected length, so the inflater cannot write past it
    // unnoticed.
    std::vector<std::uint8_t> out(expected);
    if (!inflater.inflate(in.data(), in.size(), out.data(), expected))
        return false;
    plain.assign(out.begin(), out.end());
    return true;
}

// At every level, the deflater must report NotSmaller when its output would not shrink. Otherwise
// it must return a stream that plain zlib inflates back to the input.
TEST(BlockDeflater, KeepsOnlyShorterStreamsThatPlainZlibInflates)
{
    struct Case
    {
        const char *what;
        std::string data;
        bool compresses;
    };
    // One byte and a short word cannot shrink once zlib's header and checksum are added, and
    // random bytes do not compress.
    const Case cases[] = {
        { "one byte", "A", false },
        { "a short word", "hello", false },
        { "sheet text, one full block", sheetLikeText(65536), true },
        { "sheet text, a short last block", sheetLikeText(3392), true },
        { "zeros", std::string(65536, '\0'), true },
        { "random bytes", randomBytes(65536), false },
    };
    const CompressionLevel levels[] = { CompressionLevel::Maximum, CompressionLevel::Normal,
        CompressionLevel::Fast, CompressionLevel::SuperFast };
    for (const CompressionLevel level : levels) {
        BlockDeflater deflater(zlibLevel(level)); // reused across the cases, as the writer does
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", zlib level " + std::to_string(zlibLevel(level)));
            const std::vector<std::uint8_t> in = bytesOf(c.data);
            std::vector<std::uint8_t> out(in.size()); // the least the contract promises
            std::size_t length = 0;
            const auto outcome = deflater.compress(in.data(), in.size(), out.data(), length);
            if (!c.compresses) {
                EXPECT_EQ(outcome, BlockDeflater::Outcome::NotSmaller);
                continue;
            }
            ASSERT_EQ(outcome, BlockDeflater::Outcome::Compressed);
            EXPECT_GT(length, 0u);
            EXPECT_LT(length, in.size());
            std::string plain(in.size() + 1, '\0'); // room for one byte too many
            uLongf plainLength = uLongf(plain.size());
            // uncompress writes into a buffer one byte larger than the input, so a stream that
            // yields too much shows up as a wrong plainLength.
            ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(plain.data()), &plainLength, out.data(),
                              uLong(length)),
                    Z_OK);
            plain.resize(plainLength);
            EXPECT_EQ(plain, c.data);
        }
    }
}

// Output must depend only on the input and the level, never on what the same deflater compressed
// before.
TEST(BlockDeflater, SameInputGivesSameBytesAndLevelNoneNeverCompresses)
{
    const std::vector<std::uint8_t> in = bytesOf(sheetLikeText(65536));
    const std::vector<std::uint8_t> other = bytesOf(randomBytes(65536, 7));
    BlockDeflater reused(zlibLevel(CompressionLevel::Normal));
    BlockDeflater fresh(zlibLevel(CompressionLevel::Normal));
    std::vector<std::uint8_t> first(in.size()), scratch(in.size()), second(in.size());
    std::size_t firstLength = 0, scratchLength = 0, secondLength = 0;
    ASSERT_EQ(reused.compress(in.data(), in.size(), first.data(), firstLength),
            BlockDeflater::Outcome::Compressed);
    // Something else in between must leave no trace in the next block.
    (void)reused.compress(other.data(), other.size(), scratch.data(), scratchLength);
    ASSERT_EQ(reused.compress(in.data(), in.size(), second.data(), secondLength),
            BlockDeflater::Outcome::Compressed);
    EXPECT_EQ(std::string(first.begin(), first.begin() + long(firstLength)),
            std::string(second.begin(), second.begin() + long(secondLength)));
    ASSERT_EQ(fresh.compress(in.data(), in.size(), second.data(), secondLength),
            BlockDeflater::Outcome::Compressed);
    EXPECT_EQ(std::string(first.begin(), first.begin() + long(firstLength)),
            std::string(second.begin(), second.begin() + long(secondLength)));

    // CompressionLevel::None must never produce a compressed block, even for text that compresses
    // well at other levels.
    BlockDeflater none(zlibLevel(CompressionLevel::None));
    EXPECT_EQ(none.compress(in.data(), in.size(), scratch.data(), scratchLength),
            BlockDeflater::Outcome::NotSmaller);
}

TEST(BlockInflater, TakesEveryStreamZlibWrites)
{
    // 40000 + 5000 + 20536 bytes make one full 65536-byte block that mixes compressible text,
    // random bytes and a long run of one byte.
    const std::string data = sheetLikeText(40000) + randomBytes(5000) + std::string(20536, 'z');
    struct Case
    {
        int level, windowBits, memLevel, strategy, pieces, flush;
    };
    std::vector<Case> cases;
    // Level 0 writes only stored deflate blocks, and the inflater must accept those too.
    for (int level = 0; level <= 9; ++level)
        cases.push_back({ level, 15, 8, Z_DEFAULT_STRATEGY, 1, Z_NO_FLUSH });
    for (int strategy : { Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED })
        cases.push_back({ 6, 15, 8, strategy, 1, Z_NO_FLUSH });
    // Smaller windows with memLevel 1 change the window size that the zlib header records.
    for (int windowBits = 9; windowBits <= 14; ++windowBits)
        cases.push_back({ 9, windowBits, 1, Z_DEFAULT_STRATEGY, 1, Z_NO_FLUSH });
    cases.push_back({ 6, 15, 9, Z_DEFAULT_STRATEGY, 7, Z_SYNC_FLUSH });
    cases.push_back({ 6, 15, 8, Z_DEFAULT_STRATEGY, 5, Z_FULL_FLUSH });
    cases.push_back({ 1, 15, 8, Z_DEFAULT_STRATEGY, 3, Z_BLOCK });

    // One inflater serves every case, so each stream must inflate with no state left over from the
    // one before.
    BlockInflater inflater;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                << "level " << c.level << " window " << c.windowBits << " memLevel " << c.memLevel
                << " strategy " << c.strategy << " pieces " << c.pieces << " flush " << c.flush);
        const std::string stream =
                zlibWritten(data, c.level, c.windowBits, c.memLevel, c.strategy, c.pieces, c.flush);
        std::string plain;
        ASSERT_TRUE(codecInflates(inflater, stream, data.size(), plain));
        EXPECT_EQ(plain, data);
    }
    // The 84-byte stream of a block of zeros, and a one-byte member's stream.
    std::string plain;
    const std::string zeros(65536, '\0');
    // Strategy 0 is Z_DEFAULT_STRATEGY.
    ASSERT_TRUE(codecInflates(inflater, zlibWritten(zeros, 6, 15, 8, 0), zeros.size(), plain));
    EXPECT_EQ(plain, zeros);
    ASSERT_TRUE(codecInflates(inflater, zlibWritten("A", 6, 15, 8, 0), 1, plain));
    EXPECT_EQ(plain, "A");
}

// Each case must be refused, and the refusal must leave the inflater usable for the next block.
TEST(BlockInflater, RefusesAnythingButOneStreamOfExactlyTheExpectedLength)
{
    const std::string data = sheetLikeText(65536);
    // The reference stream. Every case below either alters it or differs from it in one respect.
    const std::string good = zlibWritten(data, 6, 15, 8, Z_DEFAULT_STRATEGY);
    std::string badAdler = good;
    // The last four bytes of a zlib stream hold the Adler-32 of the data, so flipping one bit
    // there breaks only the checksum.
    badAdler.back() = char(badAdler.back() ^ 0x01);
    std::string badHeader = good;
    badHeader[1] = char(badHeader[1] ^ 0x01); // the header check no longer divides by 31
    // A stream that needs a preset dictionary (FDICT), which no block may use.
    std::string withDictionary;
    {
        z_stream s {};
        // Written with a preset dictionary, so the header sets FDICT and carries the dictionary's
        // identifier.
        ASSERT_EQ(deflateInit(&s, 6), Z_OK);
        const std::string dictionary = "=SUM(A";
        ASSERT_EQ(deflateSetDictionary(&s, reinterpret_cast<const Bytef *>(dictionary.data()),
                          uInt(dictionary.size())),
                Z_OK);
        // Sized by deflateBound, so a single Z_FINISH call completes the stream.
        withDictionary.assign(deflateBound(&s, uLong(data.size())), '\0');
        s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
        s.avail_in = uInt(data.size());
        s.next_out = reinterpret_cast<Bytef *>(withDictionary.data());
        s.avail_out = uInt(withDictionary.size());
        ASSERT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
        withDictionary.resize(withDictionary.size() - s.avail_out);
        deflateEnd(&s);
    }
    struct Case
    {
        const char *what;
        std::string stream;
        std::size_t expected;
    };
    // The two lengths are one off from what the stream yields, so only an exact match is accepted.
    // Two concatenated streams each inflate validly, yet a block must hold exactly one. Cutting
    // the last four bytes removes the Adler-32. Dropping the two header bytes leaves raw deflate
    // data, which a zlib reader must not take.
    const Case cases[] = {
        { "yields fewer bytes than expected", good, data.size() + 1 },
        { "yields more bytes than expected", good, data.size() - 1 },
        { "a byte after the stream", good + "x", data.size() },
        { "a second stream after the first", good + good, data.size() },
        { "cut before the check value", good.substr(0, good.size() - 4), data.size() },
        { "cut in the middle", good.substr(0, good.size() / 2), data.size() },
        { "wrong Adler-32", badAdler, data.size() },
        { "wrong header check", badHeader, data.size() },
        { "raw deflate without the zlib header", good.substr(2), data.size() },
        { "needs a preset dictionary", withDictionary, data.size() },
        { "not a stream at all", randomBytes(600), data.size() },
    };
    BlockInflater inflater;
    for (const Case &c : cases) {
        std::string plain;
        EXPECT_FALSE(codecInflates(inflater, c.stream, c.expected, plain)) << c.what;
        // A failure leaves nothing behind for the next block.
        ASSERT_TRUE(codecInflates(inflater, good, data.size(), plain)) << "after: " << c.what;
        EXPECT_EQ(plain, data) << "after: " << c.what;
    }
}

} // namespace
} // namespace kesta::archive
