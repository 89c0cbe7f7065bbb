// Cursors on a row table: walks in index order while writing, seeks, bookmarks, edits and the
// values the store refuses.
#include "store/cursor.hpp"

#include "store/store_fixture.hpp"
#include "store/table_error.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace kesta::store::test {
namespace {

// Each test gets a new scratch folder with a freshly created row table that is already open, so no
// test sees another test's records.
class RowTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The file has to be created first: Table::open never creates a missing table and fails
        // with the Missing kind instead.
        Table::create(file(), rowTableDef());
        // The table is held in an optional so the fixture can build it here and a test can later
        // replace it with a reopened one.
        m_table.emplace(Table::open(file(), rowTableDef()));
    }

    std::filesystem::path file() const { return m_folder / "MITDATA.DB"; }
    Table &table() { return *m_table; }

    // IDs of a whole walk in `order`, from first() to eof().
    std::vector<int> walk(const Order &order)
    {
        std::vector<int> ids;
        // The loop has no first() because a new cursor already stands on the first record of its
        // order, or is at eof on an empty table. Reading only ID is enough for the walk.
        for (Cursor cursor(table(), order, { "ID" }); !cursor.eof(); cursor.next())
            ids.push_back(cursor.intField("ID"));
        return ids;
    }

    // The folder is declared before m_table, so it is destroyed after it: the table is gone before
    // the folder and its file are removed.
    ScratchFolder m_folder;
    std::optional<Table> m_table;
};

// The reader walks I_PLINE, keyed on PARENT;LINE with ties ordered by ID, while another cursor on
// the same table writes. Each step must see what was posted before it.
TEST_F(RowTable, APostThroughOneCursorIsSeenByTheOthers)
{
    Cursor writer(table());
    Cursor reader(table(), Order::index("I_PLINE"));
    addRow(writer, 1, 1, 1);
    addRow(writer, 3, 1, 3);
    reader.first(); // (1,1): the reader's walk statement is now streaming
    ASSERT_EQ(reader.intField("ID"), 1);

    // ID 2, with key (1,2), lands between the reader's (1,1) and (1,3) after the reader's walk
    // statement was started.
    addRow(writer, 2, 1, 2);
    EXPECT_TRUE(reader.seek({ 1, 2 }));
    EXPECT_EQ(reader.intField("ID"), 2);

    // A record posted ahead of a streaming walk is visited by its next step.
    reader.first();
    addRow(writer, 4, 1, 1); // same PARENT;LINE as ID 1, so it sorts right after it
    reader.next();
    EXPECT_EQ(reader.intField("ID"), 4);
    reader.next();
    EXPECT_EQ(reader.intField("ID"), 2);

    // An edit moving a record is seen where it now sorts.
    writer.seek({ 3 });
    writer.edit();
    writer.setField("LINE", 0);
    writer.post();
    EXPECT_EQ(walk(Order::index("I_PLINE")), (std::vector<int> { 3, 1, 4, 2 }));
}

// Nine rows with PARENT = ID % 3 and LINE = 10 - ID, walked in PARENT then LINE order.
TEST_F(RowTable, SeekOnLeadingFieldsFindsTheFirstMatchOrKeepsThePosition)
{
    {
        Cursor writer(table());
        for (int id = 1; id <= 9; ++id)
            addRow(writer, id, id % 3, 10 - id);
    }
    // Both read lists are run because a cursor reading all fields and one reading only ID get
    // their key values by different paths.
    for (const std::vector<std::string> &reads :
            { std::vector<std::string> {}, std::vector<std::string> { "ID" } }) {
        SCOPED_TRACE(reads.empty() ? "all fields" : "ID only");
        Cursor cursor(table(), Order::fields({ "PARENT", "LINE" }), reads);
        ASSERT_TRUE(cursor.seek({ 2 })); // PARENT 2: IDs 2, 5, 8 with LINE 8, 5, 2
        EXPECT_EQ(cursor.intField("ID"), 8);
        cursor.next();
        EXPECT_EQ(cursor.intField("ID"), 5);

        EXPECT_FALSE(cursor.seek({ 2, 3 }));
        EXPECT_EQ(cursor.intField("ID"), 5);
        EXPECT_FALSE(cursor.seek({ 7 }));
        EXPECT_EQ(cursor.intField("ID"), 5);
        cursor.next(); // continues from where it stood
        // From ID 5 at (2,5), the next key in order is ID 2 at (2,8).
        EXPECT_EQ(cursor.intField("ID"), 2);

        EXPECT_THROW(cursor.seek({ 1, 2, 3, 4 }), TableError); // more values than keys
        EXPECT_THROW(cursor.seek({ "1" }), TableError); // a string for an integer key
    }
}

// Blank strings are keys like any other: "" seeks them, and they sort first.
TEST_F(RowTable, BlankStringKeysSeekAndSortFirst)
{
    // Rows 1 and 3 keep IDCODE blank, while row 2 gets "B" through an edit of the record the
    // writer just posted.
    Cursor writer(table());
    addRow(writer, 1, 0, 1);
    addRow(writer, 2, 0, 2);
    writer.edit();
    writer.setField("IDCODE", "B");
    writer.post();
    addRow(writer, 3, 0, 3);
    for (const std::vector<std::string> &reads :
            { std::vector<std::string> {}, std::vector<std::string> { "ID" } }) {
        SCOPED_TRACE(reads.empty() ? "all fields" : "ID only");
        Cursor cursor(table(), Order::index("IDCODE"), reads);
        // In IDCODE order the walk is 1 and 3 (both blank, ordered by ID), then 2. A new cursor
        // starts on ID 1.
        EXPECT_EQ(cursor.intField("ID"), 1);
        ASSERT_TRUE(cursor.seek({ "B" }));
        EXPECT_EQ(cursor.intField("ID"), 2);
        ASSERT_TRUE(cursor.seek({ "" }));
        EXPECT_EQ(cursor.intField("ID"), 1);
        // "A" would sort between blank and "B", but no row has it. The cursor stays on ID 1, and
        // its next step goes to ID 3.
        EXPECT_FALSE(cursor.seek({ "A" }));
        cursor.next();
        EXPECT_EQ(cursor.intField("ID"), 3);
    }
}

TEST_F(RowTable, ABookmarkReturnsToTheSameRecordUntilItIsDeleted)
{
    // With PARENT = ID % 4 and LINE = ID, I_PLINE order begins 4, 8, 12, 16, 20 (PARENT 0), then
    // 1, 5 and so on (PARENT 1).
    Cursor cursor(table(), Order::index("I_PLINE"));
    for (int id = 1; id <= 20; ++id)
        addRow(cursor, id, id % 4, id);
    cursor.first();
    // Five steps from the first record reach the sixth one, which is ID 1 in this order.
    for (int step = 0; step < 5; ++step)
        cursor.next();
    const int markedId = cursor.intField("ID");
    const Bookmark mark = cursor.bookmark();
    while (!cursor.eof())
        cursor.next();
    // The bookmark brings the cursor back even from eof.
    ASSERT_TRUE(cursor.gotoBookmark(mark));
    EXPECT_EQ(cursor.intField("ID"), markedId);
    cursor.next(); // and the walk goes on from there
    EXPECT_FALSE(cursor.eof());

    // A second cursor finds the marked record by ID and deletes it, while the first cursor stands
    // on the record after it.
    Cursor other(table());
    ASSERT_TRUE(other.seek({ markedId }));
    other.deleteRecord();
    const int here = cursor.intField("ID");
    // A bookmark of a deleted record fails and leaves the position where it was.
    EXPECT_FALSE(cursor.gotoBookmark(mark));
    EXPECT_EQ(cursor.intField("ID"), here);
}

TEST_F(RowTable, DeletingWhileWalkingVisitsEveryRemainingRecordOnce)
{
    Cursor cursor(table());
    // IDs 1 to 200 are inserted in an order shuffled with a fixed seed, so every run builds the
    // same table.
    std::vector<int> ids(200);
    for (int i = 0; i < 200; ++i)
        ids[static_cast<std::size_t>(i)] = i + 1;
    std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
    Table::Batch batch(table()); // one transaction: fewer syncs, same code paths
    for (int id : ids)
        addRow(cursor, id, id % 5, id % 11);

    std::vector<int> visited;
    std::set<int> kept;
    // The loop below has no first(). It depends on setOrder leaving the cursor on the first record
    // of the new order; otherwise fewer than 200 records would be visited.
    cursor.setOrder(Order::index("I_PLINE"));
    while (!cursor.eof()) {
        const int id = cursor.intField("ID");
        visited.push_back(id);
        // The multiples of 3 are deleted: 66 of the 200 IDs, which leaves 134.
        if (id % 3 == 0) {
            cursor.deleteRecord(); // moves on to the next record
        } else {
            kept.insert(id);
            cursor.next();
        }
    }
    std::vector<int> sorted = visited;
    std::sort(sorted.begin(), sorted.end());
    // Every ID is visited exactly once: 200 entries, with no two equal after sorting.
    EXPECT_EQ(sorted.size(), 200u);
    EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
    // A fresh walk by primary key must find exactly the IDs that were not deleted.
    const std::vector<int> left = walk(Order::primary());
    EXPECT_EQ(std::set<int>(left.begin(), left.end()), kept);
}

// With equal index keys the primary key decides, also when every step has to re-seek because
// another cursor writes in between, and also for an index over blank (NULL) strings.
TEST_F(RowTable, EqualIndexKeysWalkInPrimaryKeyOrder)
{
    Cursor writer(table());
    const std::vector<int> ids = { 17, 3, 42, 8, 25, 1, 33 };
    for (int id : ids)
        addRow(writer, id, 0, 1, 5);
    std::vector<int> expected = ids;
    // The expected order is 1, 3, 8, 17, 25, 33, 42.
    std::sort(expected.begin(), expected.end());

    EXPECT_EQ(walk(Order::index("IDLINK")), expected);
    EXPECT_EQ(walk(Order::index("IDCODE")), expected);

    // A cursor reading every field takes its keys from the record; one reading only ID has
    // SQLite hand it the key columns.
    const std::vector<std::vector<std::string>> readLists = { {}, { "ID" } };
    for (const char *index : { "IDLINK", "IDCODE", "UNDO", "I_PLINE" })
        for (const std::vector<std::string> &reads : readLists) {
            SCOPED_TRACE(std::string(index) + (reads.empty() ? ", all fields" : ", ID only"));
            std::vector<int> seen;
            for (Cursor cursor(table(), Order::index(index), reads); !cursor.eof(); cursor.next()) {
                seen.push_back(cursor.intField("ID"));
                // After every step the writer posts to ID 42. ATTR is in no index, so the order
                // does not change, but the reader has to continue after another cursor's write at
                // every step.
                writer.seek({ expected.back() });
                writer.edit();
                writer.setField("ATTR", static_cast<int>(seen.size()));
                writer.post();
            }
            EXPECT_EQ(seen, expected);
        }
}

TEST_F(RowTable, FirstNextLastAndEof)
{
    // A new cursor on an empty table is at eof with no record, and last() keeps it there.
    Cursor cursor(table());
    EXPECT_TRUE(cursor.eof());
    EXPECT_FALSE(cursor.hasRecord());
    cursor.last();
    EXPECT_TRUE(cursor.eof());

    // The rows are inserted out of order; in ID order the walk is 2, 5, 9.
    for (int id : { 5, 2, 9 })
        addRow(cursor, id, 0, id);
    cursor.last();
    EXPECT_FALSE(cursor.eof());
    EXPECT_EQ(cursor.intField("ID"), 9);
    cursor.next();
    EXPECT_TRUE(cursor.eof());
    EXPECT_EQ(cursor.intField("ID"), 9); // the last record stays current
    cursor.first();
    EXPECT_EQ(cursor.intField("ID"), 2);

    // A record added after eof was reached is found by the next step from ID 9.
    addRow(cursor, 12, 0, 12);
    cursor.seek({ 9 });
    cursor.next();
    EXPECT_EQ(cursor.intField("ID"), 12);
}

TEST_F(RowTable, LocateFindsByFieldValueInTheCurrentOrder)
{
    // By I_PLINE key the rows sort as ID 2 (1,1), ID 3 (1,2), ID 1 (2,1).
    Cursor cursor(table(), Order::index("I_PLINE"));
    addRow(cursor, 1, 2, 1, 70);
    addRow(cursor, 2, 1, 1, 70);
    addRow(cursor, 3, 1, 2, 71);
    cursor.edit();
    cursor.setField("IDCODE", "CODE");
    cursor.post();
    cursor.first();

    // IDs 1 and 2 both have IDLINK 70, and locate returns the one that comes first in the cursor's
    // order, ID 2.
    EXPECT_TRUE(cursor.locate("IDLINK", 70));
    EXPECT_EQ(cursor.intField("ID"), 2); // (1,1) sorts before (2,1)
    EXPECT_TRUE(cursor.locate("IDCODE", "CODE"));
    EXPECT_EQ(cursor.intField("ID"), 3);
    // The cursor stands on ID 3, yet the result is ID 2, which sorts before it. So locate searches
    // from the start of the order, not from the current record.
    EXPECT_TRUE(cursor.locate("IDCODE", "")); // blank
    EXPECT_EQ(cursor.intField("ID"), 2);
    // A failed locate returns false and leaves the cursor on ID 2.
    EXPECT_FALSE(cursor.locate("IDLINK", 99));
    EXPECT_EQ(cursor.intField("ID"), 2);
}

TEST_F(RowTable, MovingWithAPendingEditIsRefusedAndPostsNothing)
{
    Cursor cursor(table());
    addRow(cursor, 1, 0, 1);
    addRow(cursor, 2, 0, 2);
    // The bookmark is taken while the cursor stands on ID 2, the record just posted.
    const Bookmark mark = cursor.bookmark();
    const std::vector<std::pair<const char *, std::function<void()>>> moves = {
        { "first", [&] { cursor.first(); } },
        { "next", [&] { cursor.next(); } },
        { "last", [&] { cursor.last(); } },
        { "seek", [&] { cursor.seek({ 1 }); } },
        { "locate", [&] { cursor.locate("ID", 1); } },
        { "gotoBookmark", [&] { cursor.gotoBookmark(mark); } },
        { "deleteRecord", [&] { cursor.deleteRecord(); } },
        { "setOrder", [&] { cursor.setOrder(Order::index("UNDO")); } },
        { "insert", [&] { cursor.insert(); } },
    };
    // Each pass opens a pending change (an edit of ID 1, or an insert of ID 3), tries every move,
    // and then cancels.
    for (const bool inserting : { false, true }) {
        cursor.first();
        if (inserting) {
            cursor.insert();
            cursor.setField("ID", 3);
        } else {
            cursor.edit();
            cursor.setField("LINE", 99);
        }
        for (const auto &[name, move] : moves) {
            SCOPED_TRACE(std::string(name) + (inserting ? " while inserting" : " while editing"));
            EXPECT_THROW(move(), TableError);
            // A refused move keeps the pending state, so the cancel below is still needed and
            // still works.
            EXPECT_EQ(cursor.state(), inserting ? CursorState::Insert : CursorState::Edit);
        }
        cursor.cancel();
    }
    EXPECT_EQ(walk(Order::primary()), (std::vector<int> { 1, 2 }));
    cursor.first();
    EXPECT_EQ(cursor.intField("LINE"), 1);
}

TEST_F(RowTable, RefusedValuesLeaveTheFieldAsItWas)
{
    struct Case
    {
        const char *field;
        FieldValue value;
    };
    // FieldValue does not own its bytes: keep them alive for the whole table.
    const std::string seventeen(17, 'x');
    const std::string sixteen(16, 'y');
    // Each value is refused by range or type: Int16 outside -32768..32767, Int32 outside
    // -2147483648..2147483647, 17 characters in a 16-character string, a fraction or text for an
    // integer, text or NaN for a Float64, and an integer for a blob.
    const Case refused[] = {
        { "COUNT", 32768 },
        { "COUNT", -32769 },
        { "ID", 2147483648LL },
        { "ID", -2147483649LL },
        { "IDCODE", seventeen },
        { "ID", 1.5 },
        { "ID", "7" },
        { "PERCENT", "0.5" },
        { "EXTENT", 3 },
        { "PERCENT", std::nan("") },
    };
    // The range bounds themselves are accepted, and an integer is taken by the Float64 field
    // PERCENT.
    const Case accepted[] = {
        { "COUNT", 32767 },
        { "COUNT", -32768 },
        { "ID", 2147483647 },
        { "IDCODE", sixteen },
        { "PERCENT", 2 },
    };
    Cursor cursor(table());
    addRow(cursor, 1, 0, 1);
    cursor.edit();
    for (const Case &c : refused) {
        SCOPED_TRACE(c.field);
        // Blankness is compared before and after, so a refused value must leave no trace in the
        // field.
        const bool wasBlank = cursor.isBlank(c.field);
        try {
            cursor.setField(c.field, c.value);
            ADD_FAILURE() << "accepted";
        } catch (const TableError &error) {
            // Every refusal here has the Engine kind.
            EXPECT_EQ(error.kind(), TableErrorKind::Engine);
        }
        EXPECT_EQ(cursor.isBlank(c.field), wasBlank);
    }
    for (const Case &c : accepted) {
        SCOPED_TRACE(c.field);
        EXPECT_NO_THROW(cursor.setField(c.field, c.value));
    }
    cursor.post();
    cursor.first();
    // COUNT was set twice, and the later value, -32768, is the one posted.
    EXPECT_EQ(cursor.intField("COUNT"), -32768);
    EXPECT_EQ(cursor.intField("ID"), 2147483647);
    EXPECT_EQ(cursor.stringField("IDCODE"), std::string(16, 'y'));
    EXPECT_EQ(cursor.floatField("PERCENT"), 2.0);
}

TEST_F(RowTable, RequiredFieldsAndUniqueKeysAreEnforcedOnPost)
{
    Cursor cursor(table());
    addRow(cursor, 1, 0, 1);
    // This insert sets only ID, so PARENT, LINE and the other required fields are still blank.
    cursor.insert();
    cursor.setField("ID", 2);
    EXPECT_THROW(cursor.post(), TableError); // PARENT etc. blank
    // A failed post keeps the insert pending, so the record can still be completed or cancelled.
    EXPECT_EQ(cursor.state(), CursorState::Insert);
    cursor.cancel();
    // addRow's post fails on the duplicate ID and leaves this second insert pending as well.
    EXPECT_THROW(addRow(cursor, 1, 0, 2), TableError); // ID 1 exists
    EXPECT_EQ(cursor.state(), CursorState::Insert);
    cursor.cancel();
    EXPECT_EQ(walk(Order::primary()), std::vector<int> { 1 });
}

TEST_F(RowTable, EmptyBytesAreStoredAsNullAndNullReadsEmpty)
{
    Cursor cursor(table());
    addRow(cursor, 1, 0, 1);
    cursor.edit();
    // These 44 bytes, with embedded zero bytes, go into a field defined with size 32, and they
    // read back at full length.
    cursor.setField(
            "EXTENT", std::string(40, '\0') + "tail"); // binary, longer than kept in the record
    cursor.setField("0", "cell");
    cursor.setField("IDCODE", "A");
    cursor.post();
    EXPECT_EQ(cursor.blobField("EXTENT").size(), 44u);

    cursor.edit();
    cursor.setField("EXTENT", "ab"); // replaces the whole blob
    // Empty values are set into both a blob field and a string field, and both end up stored as
    // NULL.
    cursor.setField("0", "");
    cursor.setField("IDCODE", "");
    cursor.post();
    {
        // The raw connection is scoped so it closes before the cursor reads again.
        RawDb raw(file());
        // typeof reports NULL for both emptied fields, and 6162 is the hex of "ab". The numeric
        // column name needs double quotes in SQL.
        EXPECT_EQ(raw.text("SELECT typeof(\"0\") || typeof(IDCODE) || hex(EXTENT) FROM records"),
                "nullnull6162");
        // NULL is written behind the store's back to check how a NULL blob reads.
        raw.exec("UPDATE records SET EXTENT = NULL");
    }
    cursor.first();
    EXPECT_TRUE(cursor.isBlank("EXTENT"));
    EXPECT_EQ(cursor.blobField("EXTENT"), "");
    EXPECT_EQ(cursor.stringField("IDCODE"), "");
    // PERCENT and COUNT were never set and are NULL, and they read as 0.
    EXPECT_EQ(cursor.floatField("PERCENT"), 0.0);
    EXPECT_EQ(cursor.intField("COUNT"), 0);
}

TEST_F(RowTable, FieldsNamedLikeSqlWordsAndNumbersWork)
{
    // Field names that are SQL keywords are tried in a table of their own.
    TableDef attrib;
    attrib.addField("INDEX", FieldType::Int32, true)
            .addField("SELECT", FieldType::Int16)
            .addField("ORDER", FieldType::String, false, 8)
            .addPrimaryIndex({ "INDEX" })
            .addIndex("ORDER");
    const std::filesystem::path attribFile = m_folder / "ATTRIB.DB";
    Table::create(attribFile, attrib);
    {
        Table table = Table::open(attribFile, attrib);
        Cursor cursor(table, Order::index("ORDER"));
        // IDs 3, 2 and 1 get ORDER values "d", "c" and "b", so "c" belongs to INDEX 2.
        for (int i = 3; i >= 1; --i) {
            cursor.insert();
            cursor.setField("INDEX", i);
            cursor.setField("SELECT", -i);
            cursor.setField("ORDER", std::string(1, static_cast<char>('a' + i)));
            cursor.post();
        }
        ASSERT_TRUE(cursor.seek({ "c" }));
        EXPECT_EQ(cursor.intField("INDEX"), 2);
        EXPECT_EQ(cursor.intField("SELECT"), -2);
    }

    Cursor cursor(table());
    addRow(cursor, 1, 0, 1);
    cursor.edit();
    // Fields "0" to "59" of the row table are named by numbers.
    for (int column = 0; column < 60; ++column)
        cursor.setField(std::to_string(column), "v" + std::to_string(column));
    cursor.post();
    // The table is closed before the optional's old Table is replaced by the reopened one.
    table().close();
    m_table.emplace(Table::open(file(), rowTableDef())); // the schema check accepts these names
    // This cursor reads only ID and two of the numbered fields.
    Cursor reread(table(), Order::primary(), { "ID", "0", "59" });
    EXPECT_EQ(reread.stringField("0"), "v0");
    EXPECT_EQ(reread.stringField("59"), "v59");
    EXPECT_THROW(reread.stringField("30"), TableError); // not read by this cursor
}

TEST_F(RowTable, EditSeesWhatAnotherCursorWroteMeanwhile)
{
    Cursor first(table());
    Cursor second(table());
    addRow(first, 1, 0, 1);
    second.first();
    first.edit();
    first.setField("ATTR", 5);
    first.post();
    // The second cursor was placed on ID 1 before the first cursor's post.
    second.edit(); // re-reads, so posting ATTR unchanged keeps 5
    second.setField("LINE", 7);
    second.post();
    first.first();
    EXPECT_EQ(first.intField("ATTR"), 5);
    EXPECT_EQ(first.intField("LINE"), 7);

    // Once ID 1 is deleted, editing through the second cursor fails, and that cursor stays in
    // Browse.
    first.deleteRecord();
    EXPECT_THROW(second.edit(), TableError);
    EXPECT_EQ(second.state(), CursorState::Browse);
}

} // namespace
} // namespace kesta::store::test
