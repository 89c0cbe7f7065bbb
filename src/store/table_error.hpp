// TableError: the exception the table store raises at its edge. Callers catch it where they
// turn it into a message; Damaged carries the system's damaged-data text as its what().
#pragma once

#include <stdexcept>
#include <string>

namespace kesta::store {

enum class TableErrorKind {
    Damaged, // not our table file, or the engine found it corrupt
    Missing, // the table file does not exist (opening never creates it)
    Exists, // creating over an existing file
    Engine // any other failure of the engine or a refused operation, with its text
};

class TableError : public std::runtime_error
{
public:
    TableError(TableErrorKind kind, const std::string &message, std::string detail = {});

    TableErrorKind kind() const { return m_kind; }
    // What the engine or the check reported, for logs; for Damaged this says what was wrong.
    const std::string &detail() const { return m_detail; }

private:
    TableErrorKind m_kind;
    std::string m_detail;
};

// The Damaged error, with the system's damaged-data text and the finding as its detail.
TableError damagedTable(std::string detail);

} // namespace kesta::store
