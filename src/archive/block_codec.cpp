// The compression levels of the block codec, shared by both of its libraries.
#include "archive/block_codec.hpp"

#include <zlib.h>

namespace kesta::archive {

int zlibLevel(CompressionLevel level)
{
    switch (level) {
    case CompressionLevel::Maximum:
        return 9;
    case CompressionLevel::Normal:
        return Z_DEFAULT_COMPRESSION;
    case CompressionLevel::Fast:
        return 5;
    case CompressionLevel::SuperFast:
        return 1;
    case CompressionLevel::None:
        return 0;
    }
    return Z_DEFAULT_COMPRESSION;
}

} // namespace kesta::archive
