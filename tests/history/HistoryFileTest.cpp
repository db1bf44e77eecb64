// The history file on disk: private modes, a damaged or foreign file moved aside, a newer
// layout read but never changed, the migration from the first layout.

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "history/HistorySchema.h"
#include "history/HistoryStore.h"
#include "history/SchemaObjects.h"
#include "tests/history/HistoryTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/RawSql.h"

namespace vorpa {
namespace {

namespace fs = std::filesystem;
using testing::modeOf;
using testing::queryText;
using testing::rental;
using testing::runSql;
using testing::sms;
using testing::TempFolder;

// Tests bring a history file or its folder into a chosen state, open it with HistoryStore::open,
// and check the open result, what can still be recorded and read, and what is left on disk. runSql
// and queryText work on the file beside the store, and readAll allows comparing it byte for byte.
// The parameterized classes inherit folder() and path() from HistoryFileTest and run one body over
// a table of cases. Preparation must come before opening, and where a store wrote the file first,
// it is closed before the file is changed or its bytes are read.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, so the bytes are flushed and the file closed before the mode is set.
// The explicit chmod makes the mode independent of the umask.
void writeAll(const std::string& path, const std::string& bytes, mode_t mode = 0600) {
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), mode);
}

// The folder must exist, or the iterator throws. The order of the names is unspecified, so callers
// look at the count, or at the first name once the count is known to be one.
std::vector<std::string> brokenFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("history.db.broken-")) {
            names.push_back(name);
        }
    }
    return names;
}

class HistoryFileTest : public ::testing::Test {
  protected:
    // Two levels below the temporary folder, and neither is made here: a test that writes the file
    // itself must create them first, while others leave that to the store.
    std::string folder() const { return temp_.file("data/vorpa-sms"); }
    std::string path() const { return folder() + "/history.db"; }

    TempFolder temp_;
};

TEST_F(HistoryFileTest, FolderAndFilesAreTheUsersAlone) {
    const mode_t before = ::umask(0);  // the widest umask: the modes must not depend on it
    auto store = HistoryStore::open(path());
    ASSERT_TRUE(store->record(rental(1000, "13800000001")));
    ::umask(before);
    EXPECT_EQ(modeOf(temp_.file("data")), 0700);
    EXPECT_EQ(modeOf(folder()), 0700);
    EXPECT_EQ(modeOf(path()), 0600);
    // SQLite normally deletes the -wal and -shm files when the last connection closes, so `store`
    // must still be open when their modes are read.
    EXPECT_EQ(modeOf(path() + "-wal"), 0600);
    EXPECT_EQ(modeOf(path() + "-shm"), 0600);
}

TEST_F(HistoryFileTest, OpensWithWriteAheadLogAndTheCurrentLayout) {
    // The store is a temporary and is closed at the end of this statement. Write-ahead logging is
    // recorded in the file itself, so the separate connection of queryText still sees it.
    ASSERT_TRUE(HistoryStore::open(path())->record(rental(1000, "13800000001")));
    EXPECT_EQ(queryText(path(), "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(queryText(path(), "PRAGMA user_version"),
              std::to_string(history_schema::kCurrentVersion));
    EXPECT_EQ(queryText(path(), "PRAGMA application_id"),
              std::to_string(history_schema::kApplicationId));
}

struct PrivacyCase {
    std::string name;
    // Prepares the folder or file in `folder` so that it is not private.
    void (*spoil)(const std::string& folder);
    PrivacyFault fault;
    // Whether the reported path is to be the history file; otherwise it is the folder.
    bool aboutFile;
};

// The cases differ from a private setup in one respect each, so the expected fault cannot come
// from something else. For folders it is the write bit that counts: 0757 gives it to others and
// 0775 to the group, while the 0755 of a later test is accepted.
const PrivacyCase kPrivacyCases[] = {
    {"folder writable by others",
     [](const std::string& f) { fs::create_directories(f), ::chmod(f.c_str(), 0757); },
     PrivacyFault::OpenToOthers, false},
    {"folder writable by the group",
     [](const std::string& f) { fs::create_directories(f), ::chmod(f.c_str(), 0775); },
     PrivacyFault::OpenToOthers, false},
    {"folder is a file",
     [](const std::string& f) {
         // A regular file stands where the folder should be, so only its parent is created.
         fs::create_directories(fs::path(f).parent_path()), writeAll(f, "x");
     },
     PrivacyFault::NotAFolder, false},
    {"file readable by others",
     [](const std::string& f) {
         // The folder is made private first; otherwise the fault would be reported for the folder
         // and not for the file.
         fs::create_directories(f);
         ::chmod(f.c_str(), 0700);
         writeAll(f + "/history.db", "", 0644);
     },
     PrivacyFault::OpenToOthers, true},
    {"file is a link",
     [](const std::string& f) {
         fs::create_directories(f);
         ::chmod(f.c_str(), 0700);
         // The target is a private regular file, so being reached through a link is the one thing
         // wrong with it.
         writeAll(f + "/elsewhere", "", 0600);
         fs::create_symlink(f + "/elsewhere", f + "/history.db");
     },
     PrivacyFault::NotARegularFile, true},
    {"file is a FIFO",
     [](const std::string& f) {
         // Opening a FIFO just for reading waits until a writer comes. A store that did so before
         // looking at the file type would hang here instead of failing.
         fs::create_directories(f);
         ::chmod(f.c_str(), 0700);
         ::mkfifo((f + "/history.db").c_str(), 0600);
     },
     PrivacyFault::NotARegularFile, true},
};

class HistoryPrivacyTest : public HistoryFileTest,
                           public ::testing::WithParamInterface<PrivacyCase> {};

// Opening returns a store even when the place is refused. That store must answer calls harmlessly:
// record says false, and a page is empty.
TEST_P(HistoryPrivacyTest, RefusedWithTheReasonAndNothingWritten) {
    GetParam().spoil(folder());
    auto store = HistoryStore::open(path());
    const HistoryOpenResult opened = store->openResult();
    EXPECT_EQ(opened.state, HistoryOpenState::Unavailable);
    EXPECT_EQ(opened.fault, GetParam().fault);
    // The path tells the user what to change, so it has to be the faulty object itself and not
    // merely something near it.
    EXPECT_EQ(opened.faultPath, GetParam().aboutFile ? path() : folder());
    EXPECT_FALSE(store->record(rental(1000, "13800000001")));
    EXPECT_TRUE(store->page({}).rows.empty());
    const std::string notice = store->takeNotice(true);
    EXPECT_NE(notice.find(opened.faultPath), std::string::npos) << notice;
    EXPECT_EQ(store->takeNotice(true), "");  // told once
    // No write-ahead log means no write was begun on the refused file. Where the folder is a file,
    // fs::exists answers false rather than throwing.
    EXPECT_FALSE(fs::exists(path() + "-wal"));
    EXPECT_EQ(store->takeNotice(false), "");  // taken: empty in either language
}

INSTANTIATE_TEST_SUITE_P(Faults, HistoryPrivacyTest, ::testing::ValuesIn(kPrivacyCases),
                         testing::NameField());

// A refused opening is not final: the same store object tries again when asked to record, with no
// need for a restart.
TEST_F(HistoryFileTest, RecordsAgainOnceTheFolderIsPrivateAgain) {
    fs::create_directories(folder());
    ::chmod(folder().c_str(), 0777);
    auto store = HistoryStore::open(path());
    EXPECT_FALSE(store->record(rental(1000, "13800000001")));
    ::chmod(folder().c_str(), 0700);
    EXPECT_TRUE(store->record(rental(2000, "13800000002")));
    EXPECT_EQ(store->openResult().state, HistoryOpenState::Ready);
    // The rental refused earlier was dropped, not kept for later, so the second one alone is
    // counted.
    EXPECT_EQ(store->count({}), 1);
}

TEST_F(HistoryFileTest, AFolderOthersMayOnlyReadIsUsed) {
    // The file itself (0600) keeps the texts from them.
    fs::create_directories(folder());
    ::chmod(folder().c_str(), 0755);
    // The difference from the refused 0757 is the write bit: with 0755 others can list the folder
    // but cannot replace the file in it.
    auto store = HistoryStore::open(path());
    EXPECT_TRUE(store->record(rental(1000, "13800000001")));
    EXPECT_EQ(modeOf(path()), 0600);
}

TEST_F(HistoryFileTest, AFolderOfAnotherUserIsRefused) {
    // Only a privileged process may give a folder to another user, so an ordinary run skips this
    // test.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the folder away";
    }
    fs::create_directories(folder());
    ::chmod(folder().c_str(), 0700);
    // The mode is already 0700, which leaves the owner as the only fault. Root could write here
    // all the same, so the refusal must come from the store's own check and not from a failed
    // write.
    ASSERT_EQ(::chown(folder().c_str(), 65534, 65534), 0);
    auto store = HistoryStore::open(path());
    EXPECT_EQ(store->openResult().fault, PrivacyFault::NotOwnedByUser);
    EXPECT_FALSE(store->record(rental(1000, "13800000001")));
    EXPECT_FALSE(fs::exists(path()));
}

struct DamagedCase {
    std::string name;
    // Writes the damaged file at `path`; the test has already made the private folder around it.
    void (*make)(const std::string& path);
};

// Two kinds of file are treated alike here: those SQLite cannot read, and sound databases that are
// not ours. In the case with the short header, the explicit length 16 keeps the NUL that ends
// SQLite's header string; without it the literal would stop after 15 bytes.
const DamagedCase kDamagedCases[] = {
    {"text file", [](const std::string& p) { writeAll(p, "not a database at all\n"); }},
    {"random bytes",
     [](const std::string& p) {
         std::string bytes(8192, '\0');
         for (std::size_t i = 0; i < bytes.size(); ++i) {
             // A fixed formula, so a failure can be repeated. The first bytes are 13 and (7919 +
             // 13) % 251 = 151, which is not how an SQLite file begins.
             bytes[i] = static_cast<char>((i * 7919 + 13) % 251);
         }
         writeAll(p, bytes);
     }},
    {"SQLite header cut short",
     [](const std::string& p) { writeAll(p, std::string("SQLite format 3\0", 16) + "xx"); }},
    {"another program's database",
     [](const std::string& p) {
         // A valid database, but with a table of its own and no application ID set.
         runSql(p, "CREATE TABLE contacts(name TEXT); INSERT INTO contacts VALUES('x');");
     }},
    {"another program's mark",
     [](const std::string& p) { runSql(p, "PRAGMA application_id=1234;"); }},
    {"damaged first page",
     [](const std::string& p) {
         runSql(p,
                "PRAGMA application_id=1448235080; PRAGMA user_version=2;"
                "CREATE TABLE entries(id INTEGER PRIMARY KEY);");
         std::string bytes = readAll(p);
         // The first 100 bytes are the SQLite file header and stay intact. What follows on the
         // first page is the schema table, so the file looks right at first and fails once its
         // tables are read. The size check guards against a file shorter than 4096 bytes.
         for (std::size_t i = 100; i < bytes.size() && i < 4096; ++i) {
             bytes[i] = '\xEE';
         }
         writeAll(p, bytes);
     }},
};

class HistoryDamagedFileTest : public HistoryFileTest,
                               public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(HistoryDamagedFileTest, IsMovedAsideAndANewHistoryBegins) {
    fs::create_directories(folder());
    ::chmod(folder().c_str(), 0700);
    GetParam().make(path());
    // Read before the opening, for comparison with the file that was moved aside.
    const std::string before = readAll(path());

    auto store = HistoryStore::open(path());
    const HistoryOpenResult opened = store->openResult();
    ASSERT_EQ(opened.state, HistoryOpenState::MovedAside);
    // Must hold before the next line takes the first name from the list.
    ASSERT_EQ(brokenFiles(folder()).size(), 1U);
    EXPECT_EQ(opened.brokenPath, folder() + "/" + brokenFiles(folder())[0]);
    EXPECT_EQ(readAll(opened.brokenPath), before);  // kept as it was
    EXPECT_EQ(modeOf(opened.brokenPath), 0600);
    const std::string notice = store->takeNotice(true);
    EXPECT_NE(notice.find(opened.brokenPath), std::string::npos) << notice;
    // The notice was already taken in the other language, and one taking serves for both.
    EXPECT_EQ(store->takeNotice(false), "");

    ASSERT_TRUE(store->record(rental(1000, "13800000001")));
    EXPECT_EQ(store->count({}), 1);
    EXPECT_EQ(modeOf(path()), 0600);

    // The next start finds a good history and has nothing to tell.
    auto next = HistoryStore::open(path(), {.keepDays = 0});
    EXPECT_EQ(next->openResult().state, HistoryOpenState::Ready);
    EXPECT_EQ(next->takeNotice(false), "");
    // The row is dated one second after the epoch. It is still counted because keepDays 0 turns
    // off pruning by age.
    EXPECT_EQ(next->count({}), 1);
    // The second opening moved nothing aside.
    EXPECT_EQ(brokenFiles(folder()).size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Files, HistoryDamagedFileTest, ::testing::ValuesIn(kDamagedCases),
                         testing::NameField());

// readAll gives an empty string when the file cannot be opened, so a wrong fixture folder shows up
// as missing tables and not as a read error. TheFixtureHasTheFirstLayout fails in that case.
std::string fixture() {
    return readAll(std::string(VORPA_HISTORY_FIXTURES) + "/history-v1.sql");
}

// Wall-clock milliseconds since the epoch, for rows that must be younger than the 90 days kept in
// the test below.
std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A history of ours with one thing added that the program never makes. Opening it moves it
// aside before any statement of ours runs on it: no trigger fires, no row is lost, and the
// file is kept as it was.
struct ForeignObjectCase {
    const char* name;
    bool firstLayout;  // the fixture of the first layout instead of a current history
    // Run on the finished history, after its tables exist.
    std::string sql;
};

// The triggers make a late check visible. After "looping insert trigger" an insert would never
// return, and after "wipe" the pruning of one row would empty the table. "own index changed" keeps
// the name entries_time but indexes another column, so comparing names alone would miss it.
const ForeignObjectCase kForeignObjectCases[] = {
    {"looping insert trigger", false,
     "CREATE TRIGGER spin AFTER INSERT ON entries BEGIN SELECT (WITH RECURSIVE n(x) AS "
     "(SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n); END;"},
    {"delete trigger", false,
     "CREATE TRIGGER wipe AFTER DELETE ON entries BEGIN DELETE FROM entries; END;"},
    {"view", false, "CREATE VIEW recent AS SELECT * FROM entries;"},
    {"unknown table", false, "CREATE TABLE notes(x);"},
    {"unknown index", false, "CREATE INDEX entries_code ON entries(code);"},
    {"own index changed", false,
     "DROP INDEX entries_time; CREATE INDEX entries_time ON entries(code);"},
    {"unknown table in the first layout", true, "CREATE TABLE projects(x);"},
    {"trigger in the first layout", true,
     "CREATE TRIGGER wipe AFTER DELETE ON entries BEGIN DELETE FROM entries; END;"},
};

// GoogleTest finds this through the argument's namespace and prints the name in failure messages,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const ForeignObjectCase& c, std::ostream* os) {
    *os << c.name;
}

class HistoryForeignObjectTest : public HistoryFileTest,
                                 public ::testing::WithParamInterface<ForeignObjectCase> {};

TEST_P(HistoryForeignObjectTest, MovesTheFileAsideUntouched) {
    fs::create_directories(folder());
    ::chmod(folder().c_str(), 0700);
    if (GetParam().firstLayout) {
        runSql(path(), fixture() + GetParam().sql);
    } else {
        {
            // The block closes the store before SQL is run on the file. Closing the last
            // connection also brings the write-ahead log into the main file, so the bytes read
            // later hold both rows. keepDays 0 lets the old row survive until then.
            auto store = HistoryStore::open(path(), {.keepDays = 0});
            // One row old enough to be pruned on the next opening, one recent.
            ASSERT_TRUE(store->record(rental(1000, "13800000001")));
            ASSERT_TRUE(store->record(rental(nowMs(), "13800000002")));
        }
        runSql(path(), GetParam().sql);
    }
    // The ids are compared as well as the bytes, so a failure shows which rows are gone.
    const std::string rowsBefore = queryText(path(), "SELECT group_concat(id) FROM entries");
    const std::string before = readAll(path());

    // With 90 days kept, opening would normally prune the row from 1970. Had that run before the
    // objects were checked, the delete trigger would have taken the recent row too.
    auto store = HistoryStore::open(path(), {.keepDays = 90});
    const HistoryOpenResult opened = store->openResult();
    ASSERT_EQ(opened.state, HistoryOpenState::MovedAside);
    // Equal bytes show that neither pruning nor migration had touched the file before it was
    // moved.
    EXPECT_EQ(readAll(opened.brokenPath), before);
    EXPECT_EQ(queryText(opened.brokenPath, "SELECT group_concat(id) FROM entries"), rowsBefore);
    EXPECT_NE(store->takeNotice(true).find(opened.brokenPath), std::string::npos);

    // The new history records (no trigger came along) and holds that row alone.
    ASSERT_TRUE(store->record(rental(nowMs(), "13800000003")));
    EXPECT_EQ(store->count({}), 1);
}

INSTANTIATE_TEST_SUITE_P(Objects, HistoryForeignObjectTest,
                         ::testing::ValuesIn(kForeignObjectCases), testing::NameField());

// A file made new and a file migrated from the first layout end with the same objects, so a
// later migration starting from either meets the same layout. A new version whose migration
// writes its objects differently from its new layout fails here first.
TEST(HistoryLayouts, MadeNewAndMigratedAgree) {
    history_schema::KnownLayouts layouts;
    ASSERT_EQ(history_schema::knownLayouts(layouts), SQLITE_OK);
    // The current layout is listed twice, once for each way of reaching it: made new and migrated.
    ASSERT_EQ(layouts.current.size(), 2U);
    // Without this, two empty layouts would compare equal and the next check would prove nothing.
    EXPECT_FALSE(layouts.current[0].empty());
    EXPECT_EQ(layouts.current[0], layouts.current[1]);
    EXPECT_FALSE(layouts.first.empty());
}

TEST_F(HistoryFileTest, AnEmptyFileIsANewHistory) {
    fs::create_directories(folder());
    ::chmod(folder().c_str(), 0700);
    // SQLite takes a file of zero bytes as an empty database. The default mode 0600 matters: the
    // same empty file with 0644 is refused in the privacy cases.
    writeAll(path(), "");
    auto store = HistoryStore::open(path());
    EXPECT_EQ(store->openResult().state, HistoryOpenState::Ready);
    EXPECT_TRUE(store->record(rental(1000, "13800000001")));
    EXPECT_TRUE(brokenFiles(folder()).empty());
}

TEST_F(HistoryFileTest, ANewerLayoutIsReadButNeverChanged) {
    {
        auto store = HistoryStore::open(path());
        ASSERT_TRUE(store->record(rental(1000, "13800000001")));
    }
    // A later build added a table and moved the version on.
    runSql(path(), "CREATE TABLE later(x); PRAGMA user_version=7;");
    // Taken after the version was raised. The 7 must stay above history_schema::kCurrentVersion;
    // once the program's own layout gets that far, this test needs a higher number.
    const std::string before = readAll(path());

    // One day would prune the row from 1970 if the store were allowed to write, which makes the
    // count below a real check.
    auto store = HistoryStore::open(path(), {.keepDays = 1});
    EXPECT_EQ(store->openResult().state, HistoryOpenState::ReadOnly);
    EXPECT_FALSE(store->writable());
    EXPECT_EQ(store->count({}), 1);  // read, and not pruned
    EXPECT_EQ(store->page({}).rows.at(0).number, "13800000001");
    EXPECT_FALSE(store->record(rental(2000, "13800000002")));
    // Both ways of changing the history, adding and clearing, must be turned down.
    EXPECT_FALSE(store->forget());
    const std::string notice = store->takeNotice(true);
    EXPECT_NE(notice.find("newer version"), std::string::npos) << notice;
    // These two queries go through SQLite and would also show a change that is still in a
    // write-ahead log; the byte comparison after them covers the main file.
    EXPECT_EQ(queryText(path(), "PRAGMA user_version"), "7");
    EXPECT_EQ(queryText(path(), "SELECT count(*) FROM entries"), "1");
    EXPECT_EQ(readAll(path()), before);
    EXPECT_TRUE(brokenFiles(folder()).empty());
}

TEST_F(HistoryFileTest, TheFixtureHasTheFirstLayout) {
    // The fixture stands for files the first layout wrote: its tables and indexes must be the
    // ones history_schema::kVersion1 makes.
    const std::string made = temp_.file("made.db");
    const std::string fromFixture = temp_.file("fixture.db");
    runSql(made, std::string(history_schema::kVersion1));
    runSql(fromFixture, fixture());
    // The CREATE statements are compared as text, so even a difference in spacing fails. Sorting
    // by name makes the order in which the objects were created irrelevant.
    const std::string schema =
        "SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master "
        "ORDER BY name)";
    EXPECT_EQ(queryText(fromFixture, schema), queryText(made, schema));
    EXPECT_EQ(queryText(fromFixture, "PRAGMA user_version"), "1");
}

TEST_F(HistoryFileTest, MigratesTheFirstLayoutKeepingEveryRow) {
    fs::create_directories(folder());
    ::chmod(folder().c_str(), 0700);
    runSql(path(), fixture());

    auto store = HistoryStore::open(path(), {.keepDays = 0});
    EXPECT_EQ(store->openResult().state, HistoryOpenState::Ready);
    EXPECT_EQ(store->takeNotice(false), "");
    EXPECT_EQ(queryText(path(), "PRAGMA user_version"),
              std::to_string(history_schema::kCurrentVersion));
    // No table named entries_v1 may stay behind once the migration is done.
    EXPECT_EQ(queryText(path(), "SELECT count(*) FROM sqlite_master WHERE name = 'entries_v1'"),
              "0");

    const std::vector<HistoryRow> rows = store->page({}, {}, 100).rows;
    // The checks below index up to rows[6], so a wrong count must end the test here.
    ASSERT_EQ(rows.size(), 7U);
    // Newest first: the transfer, the refused rental, the open and the released rental, the hold,
    // the held rental, the login.
    EXPECT_EQ(rows[0].kind, HistoryKind::Transfer);
    EXPECT_EQ(rows[0].peer, "vorpa2");
    EXPECT_EQ(rows[0].amount, "5.00");
    EXPECT_EQ(rows[1].outcome, "project_state_error");
    EXPECT_EQ(rows[1].projectTitle, "未审核项目");
    EXPECT_EQ(rows[1].price, "0.01");
    EXPECT_EQ(rows[2].projectTitle, "微信");
    // A price that was not known stays empty and does not become a zero.
    EXPECT_EQ(rows[2].price, "");
    EXPECT_EQ(rows[3].outcome, "released");
    EXPECT_EQ(rows[3].outcomeTimeMs, 1700000041000);
    EXPECT_EQ(rows[4].kind, HistoryKind::Hold);
    EXPECT_EQ(rows[4].projectId, "1002");
    EXPECT_EQ(rows[4].price, "1.00");
    EXPECT_EQ(rows[4].code, "8888");
    EXPECT_EQ(rows[4].smsTimeMs, 1700000034000);
    EXPECT_EQ(rows[5].sms, "【微信注册】您的验证码是123456，5分钟内有效，请勿泄露给他人。");
    EXPECT_EQ(rows[5].outcome, "held");
    EXPECT_EQ(rows[6].kind, HistoryKind::Login);
    EXPECT_EQ(rows[6].service, "http://127.0.0.1:8080");

    // The migrated file records and filters as a new one does.
    ASSERT_TRUE(store->record(sms(1700000060000, "13800000003", "x 4321", "4321")));
    // The message recorded after the migration is found through the number filter, and at(0)
    // throws if nothing matches.
    EXPECT_EQ(store->page({.number = "13800000003"}).rows.at(0).code, "4321");
    const auto totals = store->totals({.projectId = "1001"});
    ASSERT_EQ(totals.size(), 1U);
    EXPECT_EQ(totals[0].rentals, 3);
    EXPECT_EQ(totals[0].projectTitle, "微信");
}

// The recursive insert adds ids 100 to 200000, which is 199,901 rows on top of the fixture's. They
// start at 100 to stay clear of the ids the fixture uses, since a collision would fail the insert.
TEST_F(HistoryFileTest, AFailedMigrationLeavesTheFileAsItWas) {
    fs::create_directories(folder());
    ::chmod(folder().c_str(), 0700);
    // Enough rows that copying them takes longer than the migration may run here: it is ended
    // halfway.
    runSql(path(), fixture() +
                       "WITH RECURSIVE n(x) AS (SELECT 100 UNION ALL SELECT x + 1 FROM n "
                       "WHERE x < 200000) INSERT INTO entries(id, kind, time, project_id, "
                       "project_title, number) SELECT x, 2, 1700000000000 + x, '10' || (x % 50), "
                       "'p', '138' || x FROM n;");
    // The sum of the ids is a cheap check on so many rows: losing one, or keeping a copied one
    // twice, changes it.
    const std::string before = queryText(path(), "SELECT sum(id) FROM entries");

    // One millisecond is the whole time the migration gets, so it is cut off while rows are being
    // copied.
    auto store = HistoryStore::open(path(), {.keepDays = 0, .migrationLimitMs = 1});
    // A migration that fails is not treated as damage. The state is Unavailable and the file stays
    // in its place, as the check for broken files at the end confirms.
    EXPECT_EQ(store->openResult().state, HistoryOpenState::Unavailable);
    EXPECT_FALSE(store->record(rental(1000, "13800000001")));
    // Still version 1, so the file is seen as the first layout at the next opening and can be
    // migrated then.
    EXPECT_EQ(queryText(path(), "PRAGMA user_version"), "1");
    EXPECT_EQ(queryText(path(), "SELECT sum(id) FROM entries"), before);
    EXPECT_TRUE(brokenFiles(folder()).empty());
}

std::string secondFixture() {
    return readAll(std::string(VORPA_HISTORY_FIXTURES) + "/history-v2.sql");
}

TEST_F(HistoryFileTest, TheSecondFixtureMigratesIntoTheLayoutOfANewFile) {
    // The fixture is a version-2 file: brought forward, it holds exactly what a new file holds
    // (the later steps' columns, owners, statistics and text index included).
    const std::string made = temp_.file("made.db");
    // The temporary store closes here, which leaves a complete file made new to compare with.
    ASSERT_TRUE(HistoryStore::open(made, {.keepDays = 0})->record(rental(1000, "13800000001")));
    fs::create_directories(folder());
    ::chmod(folder().c_str(), 0700);
    runSql(path(), secondFixture());
    // Shows that the fixture really starts from version 2; a fixture already at the current layout
    // would make the comparison pointless.
    EXPECT_EQ(queryText(path(), "PRAGMA user_version"), "2");
    ASSERT_EQ(HistoryStore::open(path(), {.keepDays = 0})->openResult().state,
              HistoryOpenState::Ready);
    // Indexes that SQLite makes by itself have a NULL sql and are left out. Type and name are
    // included, so a failure shows which object differs.
    const std::string schema =
        "SELECT group_concat(type || ' ' || name || ': ' || sql, ';') FROM (SELECT type, name, "
        "sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY name)";
    EXPECT_EQ(queryText(path(), schema), queryText(made, schema));
}

TEST_F(HistoryFileTest, MigratesTheSecondLayoutIntoStatisticsAndTheTextIndex) {
    fs::create_directories(folder());
    ::chmod(folder().c_str(), 0700);
    runSql(path(), secondFixture());

    auto store = HistoryStore::open(path(), {.keepDays = 0});
    EXPECT_EQ(store->openResult().state, HistoryOpenState::Ready);
    EXPECT_EQ(queryText(path(), "PRAGMA user_version"),
              std::to_string(history_schema::kCurrentVersion));
    // The refused rental is still a row and counts here, although the statistics below leave it
    // out.
    EXPECT_EQ(store->count({}), 7);

    // 1001: the held rental with its code after 12 s, one given back, one still open at an
    // unknown price; 1002: the hold with its code after 12 s. The refusal counts nothing.
    const HistoryStats stats = store->stats({});
    ASSERT_EQ(stats.projects.size(), 2U);
    EXPECT_EQ(stats.projects[0].projectId, "1001");
    EXPECT_EQ(stats.projects[0].projectTitle, "微信");
    EXPECT_EQ(stats.projects[0].rentals, 3);
    EXPECT_EQ(stats.projects[0].codes, 1);
    EXPECT_EQ(stats.projects[0].spentUnits, 5000);
    // One of the three rentals has a code, so the median is taken over a single wait and equals
    // it: 12 seconds.
    EXPECT_EQ(stats.projects[0].medianSeconds(), 12);
    EXPECT_EQ(stats.projects[1].projectId, "1002");
    EXPECT_EQ(stats.projects[1].spentUnits, 10000);
    // The three rentals of 1001 and the one hold of 1002.
    EXPECT_EQ(stats.all.rentals, 4);

    // The old rows are in the text index, and so is what is recorded from now on.
    EXPECT_EQ(queryText(path(),
                        "SELECT group_concat(rowid) FROM entries_text WHERE "
                        "entries_text MATCH '\"验证码\"'"),
              "2,3");
    // A rental followed by a message for the same number: the text has to reach the index through
    // the message, after the row was made.
    ASSERT_TRUE(store->record(rental(1700000080000, "13800000004")));
    ASSERT_TRUE(
        store->record(sms(1700000090000, "13800000004", "【京东】验证码 777999", "777999")));
    // "77799" is the first five digits of 777999, so this passes only if the search finds parts of
    // a word. Exactly one row may match.
    const auto found = store->page({.text = "77799"}).rows;
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].number, "13800000004");
    // The same kind of search on a row that was there before the migration.
    EXPECT_EQ(store->page({.text = "您的验证码是8888"}).rows.at(0).code, "8888");
}

// The blocking table has the name of one the migration creates. Steps done before the collision
// must be undone, or the next opening would find a layout that is neither old nor new.
TEST_F(HistoryFileTest, AFailedMigrationOfTheSecondLayoutLeavesTheFileAsItWas) {
    fs::create_directories(folder());
    ::chmod(folder().c_str(), 0700);
    // A table in the way of the aggregates makes the migration fail halfway through.
    runSql(path(), secondFixture() + "CREATE TABLE stats_waits(x);");

    auto store = HistoryStore::open(path(), {.keepDays = 0});
    EXPECT_EQ(store->openResult().state, HistoryOpenState::Unavailable);
    EXPECT_EQ(queryText(path(), "PRAGMA user_version"), "2");
    // The 1 is the blocking table itself. Statistics tables, text index tables or triggers left
    // from the broken-off migration would raise the count.
    EXPECT_EQ(queryText(path(),
                        "SELECT count(*) FROM sqlite_master WHERE name LIKE 'stats%' OR "
                        "name LIKE 'entries_text%' OR type = 'trigger'"),
              "1");
    EXPECT_EQ(queryText(path(), "SELECT count(*) FROM entries"), "7");
}

}  // namespace
}  // namespace vorpa

namespace vorpa {
namespace {

// The results are filled in by hand, so the messages are checked without a file. Passing true asks
// for English; the default is Chinese.
TEST(HistoryMessages, TellWhatWasFoundInEitherLanguage) {
    HistoryOpenResult moved;
    moved.state = HistoryOpenState::MovedAside;
    moved.path = "/home/u/.local/share/vorpa-sms/history.db";
    moved.brokenPath = moved.path + ".broken-20240131-120000";
    // The status bar is narrow: the Chinese text names the kept file without its folder.
    EXPECT_EQ(historyOpenMessage(moved),
              "历史记录文件已损坏，已另存为 history.db.broken-20240131-120000，新的历史记录已开始");
    // The English text carries the full path, unlike the shortened Chinese one, so the kept file
    // can be found from the message alone.
    EXPECT_NE(historyOpenMessage(moved, true).find(moved.brokenPath), std::string::npos);

    HistoryOpenResult unavailable;
    unavailable.state = HistoryOpenState::Unavailable;
    unavailable.fault = PrivacyFault::OpenToOthers;
    // The message must name the path and the command that takes the access back, so the user can
    // act on it directly.
    unavailable.faultPath = "/home/u/.local/share/vorpa-sms";
    EXPECT_EQ(historyOpenMessage(unavailable),
              "历史记录无法保存：/home/u/.local/share/vorpa-sms 允许其他用户访问（请执行 chmod go= "
              "收回权限）");
    // A default-constructed result has nothing to report, and its message is empty.
    EXPECT_EQ(historyOpenMessage(HistoryOpenResult{}), "");
    EXPECT_EQ(historySaveFailedMessage(), "历史记录未能保存");
    EXPECT_EQ(historySaveFailedMessage(true), "the history could not be saved");
}

}  // namespace
}  // namespace vorpa
