// Table definitions: which ones the store accepts.
#include "store/table_def.hpp"

#include "store/store_fixture.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kesta::store::test {
namespace {

// Two fields and no index; checkDefinition accepts this as the base for each case below.
TableDef small()
{
    TableDef def;
    def.addField("ID", FieldType::Int32, true).addField("NAME", FieldType::String, false, 10);
    return def;
}

TEST(TableDefinition, RefusesWhatCouldNotBecomeSafeSql)
{
    struct Case
    {
        const char *fault;
        std::function<void(TableDef &)> change;
    };
    // Each case adds one thing to a fresh copy of small(). "field twice, other case" and "two
    // indexes of one name" show that field and index names clash regardless of case.
    const Case cases[] = {
        { "quote in a field name", [](TableDef &d) { d.addField("A\"B", FieldType::Int32); } },
        { "space in a field name", [](TableDef &d) { d.addField("A B", FieldType::Int32); } },
        { "empty field name", [](TableDef &d) { d.addField("", FieldType::Int32); } },
        { "non-ASCII field name", [](TableDef &d) { d.addField("名前", FieldType::Int32); } },
        { "field twice, other case", [](TableDef &d) { d.addField("name", FieldType::Int32); } },
        { "rowid as a field", [](TableDef &d) { d.addField("ROWID", FieldType::Int32); } },
        { "string without size", [](TableDef &d) { d.addField("S", FieldType::String); } },
        { "index on unknown field", [](TableDef &d) { d.addIndex("MISSING"); } },
        { "index over three fields",
                [](TableDef &d) {
                    d.addIndex("I", { "ID", "NAME", "ID" });
                } },
        { "index name with a dash", [](TableDef &d) { d.addIndex("I-X", { "ID" }); } },
        { "two indexes of one name",
                [](TableDef &d) { d.addIndex("NAME").addIndex("name", { "ID" }); } },
        { "two primary indexes",
                [](TableDef &d) { d.addPrimaryIndex({ "ID" }).addPrimaryIndex({ "NAME" }); } },
        { "blob in an index", [](TableDef &d) { d.addField("B", FieldType::Blob).addIndex("B"); } },
    };
    ASSERT_TRUE(checkDefinition(small()).ok());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        TableDef def = small();
        // change alters only this copy, so the next case starts from a valid small() again.
        c.change(def);
        EXPECT_FALSE(checkDefinition(def).ok());
    }
    // An empty definition is refused as well.
    EXPECT_FALSE(checkDefinition(TableDef {}).ok());
}

TEST(TableDefinition, TheRowTableIsAcceptedAndNamesItsIndexes)
{
    const TableDef def = rowTableDef();
    EXPECT_TRUE(checkDefinition(def).ok());
    // findIndex ignores case, and an index added without a name takes its field's name.
    ASSERT_NE(def.findIndex("idlink"), nullptr);
    EXPECT_EQ(def.findIndex("IDLINK")->fields, std::vector<std::string> { "IDLINK" });
    // An empty name finds the primary index.
    EXPECT_EQ(def.findIndex(""), def.primaryIndex());
    // Ten named fields come first (numbers 0 to 9), so field "0" is number 10 and "59" is number
    // 69.
    EXPECT_EQ(def.fieldNumber("59"), 69);
}

// Tables without a 32-bit primary key keep their order by key all the same.
TEST(TableDefinition, OtherPrimaryKeysOrderWalks)
{
    ScratchFolder folder;
    TableDef def;
    // The primary key is over a string and an Int16, with a second index on a Float64.
    def.addField("CODE", FieldType::String, false, 8)
            .addField("PART", FieldType::Int16, true)
            .addField("VALUE", FieldType::Float64)
            .addPrimaryIndex({ "CODE", "PART" })
            .addIndex("BYVALUE", { "VALUE" });
    const std::filesystem::path file = folder / "CODES.DB";
    Table::create(file, def);
    Table table = Table::open(file, def);
    Cursor cursor(table);
    const struct
    {
        const char *code;
        int part;
        double value;
    } rows[] = { { "b", 2, 1.5 }, { "a", 9, 1.5 }, { "b", 1, -3 }, { "a", 1, 7 } };
    for (const auto &row : rows) {
        cursor.insert();
        cursor.setField("CODE", row.code);
        cursor.setField("PART", row.part);
        cursor.setField("VALUE", row.value);
        cursor.post();
    }
    // The lambda restarts with first() on each call, so it can be reused after setOrder.
    auto keys = [&] {
        std::string text;
        for (cursor.first(); !cursor.eof(); cursor.next())
            text += std::string(cursor.stringField("CODE"))
                    + std::to_string(cursor.intField("PART")) + " ";
        return text;
    };
    // Primary order sorts by CODE, then PART.
    EXPECT_EQ(keys(), "a1 a9 b1 b2 ");
    cursor.setOrder(Order::index("BYVALUE"));
    // By VALUE the order is b1 (-3), then a9 and b2 (both 1.5, ordered by primary key), then a1
    // (7).
    EXPECT_EQ(keys(), "b1 a9 b2 a1 ");
    // Seeking 1.5 lands on the first of the two equal keys, a9.
    EXPECT_TRUE(cursor.seek({ 1.5 }));
    EXPECT_EQ(cursor.stringField("CODE"), "a");
    table.close();
    Table again =
            Table::open(file, def); // its schema (with the primary key's own index) checks out
    EXPECT_TRUE(again.isOpen());
}

} // namespace
} // namespace kesta::store::test
