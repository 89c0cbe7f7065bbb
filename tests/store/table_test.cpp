// Table files: creation, the checks made on opening, batches and closing.
#include "store/table.hpp"

#include "store/cursor.hpp"
#include "store/messages.hpp"
#include "store/store_fixture.hpp"
#include "store/table_error.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kesta::store::test {
namespace {

using std::filesystem::exists;
using std::filesystem::path;

// Opens file and returns the kind of the TableError thrown, copying its text into message when one
// is given. An open that succeeds is recorded as a test failure.
TableErrorKind openErrorKind(const path &file, const TableDef &def, std::string *message = nullptr)
{
    try {
        Table::open(file, def);
    } catch (const TableError &error) {
        if (message)
            *message = error.what();
        return error.kind();
    }
    ADD_FAILURE() << "opening " << file << " succeeded";
    return TableErrorKind::Engine;
}

// Writes count rows in one batch, each edited after its insert to carry a 200-byte EXTENT, so the
// file spans many pages. The batch is declared after the table, so it is destroyed first and
// commits before the table closes.
void fillRows(const path &file, int count)
{
    Table table = Table::open(file, rowTableDef());
    Cursor cursor(table);
    Table::Batch batch(table);
    for (int id = 1; id <= count; ++id) {
        addRow(cursor, id, id % 7, id);
        cursor.edit();
        // The fill letter cycles from a to z by ID % 26.
        cursor.setField("EXTENT", std::string(200, static_cast<char>('a' + id % 26)));
        cursor.post();
    }
}

TEST(TableFile, CreateWritesOurIdentityInAFreshFileAndOpensAgain)
{
    ScratchFolder folder;
    const path file = folder / "MITDATA.DB";
    Table::create(file, rowTableDef());
    // Creating the table leaves no rollback journal next to the file.
    EXPECT_FALSE(exists(file.string() + "-journal"));
    {
        RawDb raw(file);
        // application_id and user_version mark the file as the store's own, format 1. The damage
        // cases below change either one to make an open fail.
        EXPECT_EQ(raw.text("PRAGMA application_id"), std::to_string(0x4B455354));
        EXPECT_EQ(raw.text("PRAGMA user_version"), "1");
        EXPECT_EQ(raw.text("PRAGMA auto_vacuum"), "1"); // FULL
        EXPECT_EQ(raw.text("PRAGMA journal_mode"), "delete");
    }
    // A created file opens with the same definition, and file() reports the path it was opened
    // from.
    Table table = Table::open(file, rowTableDef());
    EXPECT_TRUE(table.isOpen());
    EXPECT_EQ(table.file(), file);
}

TEST(TableFile, CreateRefusesAnExistingFileAndLeavesIt)
{
    ScratchFolder folder;
    const path file = folder / "MITDATA.DB";
    // A file that is not a table at all, to show that create does not overwrite it.
    std::ofstream(file) << "keep me";
    try {
        Table::create(file, rowTableDef());
        FAIL() << "created over an existing file";
    } catch (const TableError &error) {
        EXPECT_EQ(error.kind(), TableErrorKind::Exists);
    }
    std::ifstream in(file);
    std::string contents;
    std::getline(in, contents);
    EXPECT_EQ(contents, "keep me");
}

TEST(TableFile, CreateFailureLeavesNoFile)
{
    ScratchFolder folder;
    TableDef def = rowTableDef();
    // A field name with a space is refused by the definition check before any file exists.
    def.addField("bad name", FieldType::Int32); // refused before anything is written
    const path file = folder / "MITDATA.DB";
    EXPECT_THROW(Table::create(file, def), TableError);
    EXPECT_FALSE(exists(file));
}

TEST(TableFile, OpeningAMissingTableNeverCreatesIt)
{
    ScratchFolder folder;
    const path file = folder / "TANDATA.DB";
    // Opening fails with Missing and leaves no empty file behind.
    EXPECT_EQ(openErrorKind(file, rowTableDef()), TableErrorKind::Missing);
    EXPECT_FALSE(exists(file));
}

// Each case damages a good table file (with 300 records) in one way; opening must refuse it
// with the system's damaged-data text.
struct DamageCase
{
    const char *name;
    std::function<void(const path &)> damage;
};

// The connection closes on return, before the store opens the file again.
void rawExec(const path &file, const std::string &sql)
{
    RawDb raw(file);
    raw.exec(sql);
}

const std::vector<DamageCase> &damageCases()
{
    // The cases are built once, on the first call, and shared by every run of the test.
    static const std::vector<DamageCase> cases = {
        { "100 bytes of text",
                [](const path &file) {
                    // The file is replaced by plain text, so no database header is left.
                    std::filesystem::remove(file);
                    std::ofstream(file, std::ios::binary) << std::string(100, 'x');
                } },
        { "empty file",
                [](const path &file) {
                    std::filesystem::remove(file);
                    std::ofstream(file, std::ios::binary);
                } },
        { "added trigger",
                [](const path &file) {
                    // These four cases each add a trigger, a view, an index or a table through a
                    // raw connection, and each must make the open fail.
                    rawExec(file,
                            "CREATE TRIGGER t AFTER INSERT ON records BEGIN DELETE FROM records; "
                            "END");
                } },
        { "added view", [](const path &file) { rawExec(file, "CREATE VIEW v AS SELECT 1"); } },
        { "added index",
                [](const path &file) { rawExec(file, "CREATE INDEX extra ON records (ATTR)"); } },
        { "dropped index", [](const path &file) { rawExec(file, "DROP INDEX ix_UNDO"); } },
        { "added table", [](const path &file) { rawExec(file, "CREATE TABLE other (x)"); } },
        { "another application",
                [](const path &file) { rawExec(file, "PRAGMA application_id=1"); } },
        { "another format version",
                [](const path &file) { rawExec(file, "PRAGMA user_version=2"); } },
        { "file cut in half",
                [](const path &file) {
                    // Halving the file keeps the header but loses part of the pages.
                    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
                } },
        { "index page overwritten",
                [](const path &file) {
                    // Garbage over the second half keeps the header and schema but breaks b-trees.
                    const auto size = std::filesystem::file_size(file);
                    // Opening for input as well makes the stream overwrite bytes in place instead
                    // of truncating the file.
                    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
                    out.seekp(static_cast<std::streamoff>(size / 2));
                    out << std::string(8192, '\x7f');
                } },
    };
    return cases;
}

TEST(TableFile, DamagedFilesAreRefusedWithTheDamagedDataText)
{
    // Each case gets its own folder and a fresh 300-record table.
    for (const DamageCase &damageCase : damageCases()) {
        SCOPED_TRACE(damageCase.name);
        ScratchFolder folder;
        const path file = folder / "MITDATA.DB";
        Table::create(file, rowTableDef());
        fillRows(file, 300);
        damageCase.damage(file);
        std::string message;
        EXPECT_EQ(openErrorKind(file, rowTableDef(), &message), TableErrorKind::Damaged);
        EXPECT_EQ(message, "データファイルに異常があります。\r\n\r\n当データはロードできません。");
        // The same text is also checked against messages::damagedData, so the constant and the
        // literal must stay equal.
        EXPECT_EQ(message, messages::damagedData);
    }
}

// A file of another definition is not the table the caller expects.
TEST(TableFile, ATableOfAnotherDefinitionIsDamaged)
{
    struct Case
    {
        const char *change;
        std::function<void(TableDef &)> apply;
    };
    // Field positions follow rowTableDef: 4 is IDCODE, 6 is ATTR and 8 is PERCENT.
    const Case cases[] = {
        { "optional field made required", [](TableDef &d) { d.fields[4].required = true; } },
        { "float field made integer", [](TableDef &d) { d.fields[8].type = FieldType::Int32; } },
        { "field renamed", [](TableDef &d) { d.fields[6].name = "ATTR2"; } },
        { "field added", [](TableDef &d) { d.addField("EXTRA", FieldType::Int32); } },
        { "index added", [](TableDef &d) { d.addIndex("ATTR"); } },
        { "index over other fields", [](TableDef &d) { d.indexes[1].fields[1] = "ATTR"; } },
    };
    ScratchFolder folder;
    const path file = folder / "MITDATA.DB";
    Table::create(file, rowTableDef());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        TableDef other = rowTableDef();
        c.apply(other);
        // The file stays the same throughout; only the definition passed to open differs.
        EXPECT_EQ(openErrorKind(file, other), TableErrorKind::Damaged);
    }
    // The failed opens left the file intact, since the right definition still opens it.
    EXPECT_NO_THROW(Table::open(file, rowTableDef()));
}

TEST(TableFile, NoJournalSurvivesAClose)
{
    ScratchFolder folder;
    const path file = folder / "MITDATA.DB";
    Table::create(file, rowTableDef());
    Table table = Table::open(file, rowTableDef());
    Cursor walker(table);
    Cursor writer(table);
    // ID 1 is committed before any batch starts.
    addRow(writer, 1, 0, 1);
    {
        Table::Batch batch(table);
        addRow(writer, 2, 0, 2);
        walker.first(); // a statement left stepping inside the transaction
    }
    Table::Batch open(table); // still open when the table closes: rolled back
    addRow(writer, 3, 0, 3);
    // Closing with the batch still open undoes ID 3, and the close also removes the journal.
    table.close();
    EXPECT_FALSE(exists(file.string() + "-journal"));
    RawDb raw(file);
    // group_concat over the raw table shows which IDs survived.
    EXPECT_EQ(raw.text("SELECT group_concat(ID) FROM records"), "1,2");
}

TEST(TableFile, CursorsOfAClosedTableRefuseToWork)
{
    ScratchFolder folder;
    const path file = folder / "MITDATA.DB";
    Table::create(file, rowTableDef());
    Table table = Table::open(file, rowTableDef());
    Cursor cursor(table);
    addRow(cursor, 1, 0, 1);
    // The cursor was made before the table closed.
    table.close();
    EXPECT_THROW(cursor.first(), TableError);
    EXPECT_THROW(cursor.insert(), TableError);
    // Constructing a cursor on a closed table fails too.
    EXPECT_THROW(Cursor { table }, TableError);
}

int rowCount(Table &table)
{
    int count = 0;
    // Counts the rows by a walk in primary order that reads only ID.
    for (Cursor cursor(table, Order::primary(), { "ID" }); !cursor.eof(); cursor.next())
        ++count;
    return count;
}

TEST(TableBatch, CommitsAtScopeEndAndRollsBackOnAnException)
{
    ScratchFolder folder;
    const path file = folder / "MITDATA.DB";
    Table::create(file, rowTableDef());
    Table table = Table::open(file, rowTableDef());
    Cursor cursor(table);
    {
        Table::Batch batch(table);
        addRow(cursor, 1, 0, 1);
        addRow(cursor, 2, 0, 2);
    }
    EXPECT_EQ(rowCount(table), 2);
    try {
        Table::Batch batch(table);
        addRow(cursor, 3, 0, 3);
        cursor.first();
        cursor.deleteRecord();
        // The exception unwinds the batch while the insert of ID 3 and the deletion of ID 1 are
        // pending, and both are undone.
        throw std::runtime_error("stop");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(rowCount(table), 2);
    // The cursor stood on a record the rollback removed; it continues by key.
    cursor.first();
    EXPECT_EQ(cursor.intField("ID"), 1);
    cursor.next();
    EXPECT_EQ(cursor.intField("ID"), 2);
}

// A walk that streams across a batch rolled back under it continues from its key, seeing the
// table as the rollback left it.
TEST(TableBatch, AWalkContinuesAcrossARollback)
{
    ScratchFolder folder;
    const path file = folder / "MITDATA.DB";
    Table::create(file, rowTableDef());
    Table table = Table::open(file, rowTableDef());
    Cursor writer(table);
    {
        Table::Batch batch(table);
        // 200 rows with the odd IDs 1 to 399.
        for (int id = 1; id <= 400; id += 2)
            addRow(writer, id, 0, id);
    }
    Cursor walker(table, Order::primary(), { "ID" });
    // A new walker stands on ID 1, and one step reaches ID 3.
    walker.next(); // ID 3, streaming
    try {
        Table::Batch batch(table);
        // Inside the batch, the even IDs 4 to 400 are added and the odd IDs 5 to 101 are deleted.
        for (int id = 4; id <= 400; id += 2)
            addRow(writer, id, 0, id);
        for (int id = 5; id <= 101; id += 2) {
            ASSERT_TRUE(writer.seek({ id }));
            writer.deleteRecord();
        }
        // From ID 3 the next key is now 4.
        walker.next();
        EXPECT_EQ(walker.intField("ID"), 4);
        throw std::runtime_error("undo");
    } catch (const std::runtime_error &) {
    }
    std::vector<int> rest;
    // After the rollback the even IDs are gone and 5 is back. The walk therefore goes on from key
    // 4 at ID 5 and sees the odd IDs 5 to 399, 198 records in all.
    for (walker.next(); !walker.eof(); walker.next())
        rest.push_back(walker.intField("ID"));
    ASSERT_EQ(rest.size(), 198u);
    EXPECT_EQ(rest.front(), 5);
    EXPECT_EQ(rest.back(), 399);
}

TEST(TableBatch, AnInnerBatchRollsBackAloneWhenItsExceptionIsCaught)
{
    ScratchFolder folder;
    const path file = folder / "MITDATA.DB";
    Table::create(file, rowTableDef());
    Table table = Table::open(file, rowTableDef());
    Cursor cursor(table);
    {
        // The outer batch holds ID 1 until its scope ends.
        Table::Batch outer(table);
        addRow(cursor, 1, 0, 1);
        try {
            Table::Batch inner(table);
            addRow(cursor, 2, 0, 2);
            // Only ID 2, written in this inner batch, is rolled back.
            throw std::runtime_error("inner");
        } catch (const std::runtime_error &) {
        }
        {
            Table::Batch inner(table);
            // This inner batch ends normally, and its ID 3 is kept when the outer batch commits.
            addRow(cursor, 3, 0, 3);
        }
    }
    table.close();
    RawDb raw(file);
    // The file is read after the close, so only committed data is seen.
    EXPECT_EQ(raw.text("SELECT group_concat(ID) FROM records"), "1,3");
}

} // namespace
} // namespace kesta::store::test
