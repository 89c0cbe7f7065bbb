// Lookup of function names in the function table.
#include "sheet/function_table.hpp"

namespace kesta::sheet {

int findFunction(std::string_view upperName)
{
    if (upperName.size() < 2 || upperName.size() > 16)
        return -1;
    for (int i = 0; i < kFunctionCount; ++i) {
        const FunctionInfo &f = functionTable[static_cast<std::size_t>(i)];
        if (f.name[0] == upperName[0] && f.name == upperName)
            return f.scope == FunctionScope::Hidden ? -1 : i;
    }
    return -1;
}

} // namespace kesta::sheet
