// TableError construction.
#include "store/table_error.hpp"

#include "store/messages.hpp"

#include <utility>

namespace kesta::store {

// The message becomes what(), while kind and detail are stored apart so callers can branch on the
// kind and log the detail.
TableError::TableError(TableErrorKind kind, const std::string &message, std::string detail)
    : std::runtime_error(message), m_kind(kind), m_detail(std::move(detail))
{
}

TableError damagedTable(std::string detail)
{
    // Every Damaged error carries the same what() text; only the detail differs.
    return TableError(
            TableErrorKind::Damaged, std::string(messages::damagedData), std::move(detail));
}

} // namespace kesta::store
