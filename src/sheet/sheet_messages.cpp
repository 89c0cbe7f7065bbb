// Message table of the sheet engine: UTF-8 here, converted to CP932 once.
#include "sheet/sheet_messages.hpp"

#include "base/cp932.hpp"

namespace kesta::sheet {

namespace {

std::string toCp932(const char *utf8)
{
    // The texts are fixed and all of them exist in CP932.
    return base::utf8ToCp932(utf8).value_or(std::string());
}

} // namespace

const std::string &refusalMessage(int lastError)
{
    static const std::string kCircular = toCp932("循環参照しています。");
    static const std::string kInvalid = toCp932("入力値に誤りがあります。");
    return lastError == 2 ? kCircular : kInvalid;
}

} // namespace kesta::sheet
