// Fuzz target of the sheet file reader: arbitrary bytes loaded into a title sheet (1003 x 63).
// Invariants: a file that loads saves to bytes that load again; after that one round the bytes
// are a fixed point (saving what they load gives them back); damaged input leaves the sheet
// with nothing to save.
#include "sheet/sheet.hpp"
#include "sheet/sheet_file.hpp"

#include "base/clock.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace kesta::sheet;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

struct TitleSheet
{
    explicit TitleSheet(const kesta::base::Clock &clock)
    {
        configureTitleSheet(sheet);
        sheet.setClock(&clock);
    }
    Sheet sheet;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const kesta::base::FixedClock clock(kesta::base::DateTime { 2024, 2, 28, 0, 0, 0, 0 });
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);

    TitleSheet first(clock);
    if (readSheetFile(first.sheet, bytes) != SheetLoadResult::Loaded) {
        check(writeSheetFile(first.sheet) == std::string("\x09\x00\x00\x00\x0A\x00\x00\x00", 8));
        return 0;
    }
    const std::string saved = writeSheetFile(first.sheet);

    TitleSheet second(clock);
    check(readSheetFile(second.sheet, saved) == SheetLoadResult::Loaded);
    const std::string resaved = writeSheetFile(second.sheet);

    TitleSheet third(clock);
    check(readSheetFile(third.sheet, resaved) == SheetLoadResult::Loaded);
    check(writeSheetFile(third.sheet) == resaved);
    return 0;
}
