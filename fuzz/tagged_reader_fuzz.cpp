// Fuzz target of the tagged-item reader: the input read as a file stream and as a blob, with a
// fixed data size for item 570, and every item's data read field by field through ItemView.
#include "base/tagged_stream.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using kesta::base::ItemView;
using kesta::base::TaggedReader;

// The tag picks the order of fields, so that every read meets every kind of data.
void readFields(std::string_view data, std::uint16_t tag)
{
    ItemView view(data);
    for (int step = tag % 8; view.ok() && view.remaining() > 0; ++step) {
        const std::size_t before = view.remaining();
        switch (step % 8) {
        case 0:
            view.u8();
            break;
        case 1:
            view.u16();
            break;
        case 2:
            view.i16();
            break;
        case 3:
            view.u32();
            break;
        case 4:
            view.i32();
            break;
        case 5:
            view.ext80();
            break;
        case 6:
            if (const auto text = view.text16()) {
                if (text->data() < data.data()
                        || text->data() + text->size() > data.data() + data.size())
                    std::abort();
            }
            break;
        default:
            view.bytes(step % 5);
            break;
        }
        if (view.remaining() > before)
            std::abort();
    }
}

void readStream(std::string_view bytes, TaggedReader::Kind kind)
{
    TaggedReader reader(bytes, kind);
    reader.setFixedSize(570, 18);
    while (const auto item = reader.next()) {
        // Every item lies inside the input.
        if (item->data.data() < bytes.data()
            || item->data.data() + item->data.size() > bytes.data() + bytes.size())
            std::abort();
        readFields(item->data, item->tag);
    }
    if (reader.position() > bytes.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    readStream(bytes, TaggedReader::Kind::File);
    readStream(bytes, TaggedReader::Kind::Blob);
    return 0;
}
