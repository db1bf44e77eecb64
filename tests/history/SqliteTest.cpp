// The statements of the history bind values by name: a name the statement does not have fails
// the statement instead of leaving its parameter NULL.

#include <gtest/gtest.h>

#include "history/Sqlite.h"

namespace vorpa::sqlite {
namespace {

TEST(SqliteTest, ValuesBindByNameAndAnUnknownNameFailsTheStep) {
    Connection db;
    ASSERT_EQ(db.open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), SQLITE_OK);
    Statement s;
    ASSERT_EQ(s.prepare(db, "SELECT :text || '-' || :number, :text IS NULL"), SQLITE_OK);

    s.bind(":text", "a");
    s.bind(":number", std::int64_t{7});
    ASSERT_EQ(s.step(), SQLITE_ROW);
    EXPECT_EQ(s.columnText(0), "a-7");
    s.reset();

    s.bind(":text", "a");
    s.bind(":nubmer", std::int64_t{7});
    EXPECT_EQ(s.step(), SQLITE_RANGE);
    // A reset forgets the fault with the values.
    s.reset();
    s.bindTextOrNull(":text", "");
    ASSERT_EQ(s.step(), SQLITE_ROW);
    EXPECT_EQ(s.columnInt(1), 1);
}

}  // namespace
}  // namespace vorpa::sqlite
