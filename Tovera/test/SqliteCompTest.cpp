/*
 * Exercises the component for named databases from C++ and from Lua, on real SQLite files below
 * the run's writable folder. A name has to be opened before it can be queried; a statement then
 * answers with a code and a message, while rows go to a C callback or to methods of the Lua
 * request table. The component's own codes, 200 for already open and 201 for not open, share one
 * number with SQLite's codes. The script tests log their results and compare the log lines.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Tovera/components/SqliteComp.h"
#include "support/FrameworkRun.h"

using namespace TestSupport;
using Tovera::SqliteComp;

namespace {

class SqliteCompTest : public ::testing::Test {
protected:
    SqliteCompTest() : run("local")
    {
        run.Start();
        run.Frames(3);
        db = SqliteComp::GetSQLiteComp();
    }

    // The name is joined on without a separator, so this relies on writable ending in a slash.
    bool Exists(const std::string& name) { return std::filesystem::exists(run.writable + name); }
    std::vector<std::string> LuaLines() const { return run.log->With("lua "); }

    FrameworkRun run;
    // Declared after run and therefore released before it, so the test's hold on the component
    // ends while the run still exists.
    std::shared_ptr<SqliteComp> db;
};

TEST_F(SqliteCompTest, OpensOneFilePerNameUnderSql)
{
    ASSERT_TRUE(db);
    EXPECT_EQ(db->GetDatabaseFolder(), run.writable + "sql/");
    EXPECT_EQ(db->OpenDB("x"), SQLITE_OK);
    // A second open of the same name is reported and leaves the first connection open.
    EXPECT_EQ(db->OpenDB("x"), SqliteComp::RESULT_ALREADY_OPEN);
    EXPECT_TRUE(db->IsDBOpened("x"));
    EXPECT_TRUE(Exists("sql/x.db"));
    EXPECT_EQ(db->CloseDB("unknown"), SqliteComp::RESULT_NOT_OPEN);
    EXPECT_EQ(db->CloseDB("x"), SQLITE_OK);
    EXPECT_FALSE(db->IsDBOpened("x"));
    // A closed name gives the same answer as one that was never opened, so nothing of the old
    // connection is remembered.
    EXPECT_EQ(db->CloseDB("x"), SqliteComp::RESULT_NOT_OPEN);

    SqliteComp::ExecuteResult result = db->ExecuteNonQuery("x", "CREATE TABLE t (a INT)");
    EXPECT_EQ(result.code, SqliteComp::RESULT_NOT_OPEN);
    // With no open connection there is no SQLite text to pass on. Lua scripts see this empty
    // message as nil in msg.
    EXPECT_EQ(result.message, "");
}

using SqliteCompDeathTest = SqliteCompTest;

// Connections belong to the thread that drives the framework; checking builds
// trap a query from another thread instead of letting it race.
TEST_F(SqliteCompDeathTest, QueriesFromAnotherThreadAbort)
{
    // In this style each death check starts the test program again and runs this test from its
    // beginning up to the check, instead of continuing in a fork of a process that may have other
    // threads. The fixture and the OpenDB below are therefore repeated in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_EQ(db->OpenDB("x"), SQLITE_OK);
    // The join belongs inside the checked statement: without it the statement could end before the
    // other thread has made its query.
    EXPECT_DEATH(std::thread([&] { db->ExecuteNonQuery("x", "CREATE TABLE t (a INT)"); }).join(),
                 "FAIL: ExecuteNonQuery - Called off its thread");
    EXPECT_DEATH(std::thread([&] { db->OpenDB("y"); }).join(), "FAIL: OpenDB - Called off its thread");
    // The abort took place in a child process, so this connection still works, and table t does
    // not exist yet or the CREATE would fail.
    EXPECT_EQ(db->ExecuteNonQuery("x", "CREATE TABLE t (a INT)").code, SQLITE_OK);
}

TEST_F(SqliteCompTest, NamesNeverLeaveTheDatabaseFolder)
{
    // The last name needs its explicit length of 3. Made from the bare literal, the string would
    // end at the zero byte and become the ordinary name "a".
    const std::string names[] = {"", ".", "..", "../escape", "a/b", "a\\b", "/tmp/abs", std::string("a\0b", 3)};
    for (const std::string& name : names) {
        EXPECT_EQ(db->OpenDB(name), SQLITE_CANTOPEN) << name;
        EXPECT_FALSE(db->IsDBOpened(name)) << name;
    }
    // The name "../escape" joined to the sql folder would put its file one level up, in the
    // writable folder itself, so that is where to look.
    EXPECT_FALSE(Exists("escape.db"));
    // Only what other components keep there (the patch records).
    for (const auto& entry : std::filesystem::directory_iterator(run.writable + "sql")) {
        EXPECT_EQ(entry.path().filename(), "PatchManager.db");
    }
}

TEST_F(SqliteCompTest, AFailedOpenIsNotRecorded)
{
    // A folder where the file should be: SQLite cannot open it.
    std::filesystem::create_directories(run.writable + "sql/taken.db");
    EXPECT_EQ(db->OpenDB("taken"), SQLITE_CANTOPEN);
    // SQLite can hand back a handle even when opening fails, so having a handle is not enough to
    // count a name as open.
    EXPECT_FALSE(db->IsDBOpened("taken"));
}

struct Rows {
    std::vector<std::string> lines;
    // The default of -1 never equals a number of rows, so the query runs to its end.
    int stopAfter = -1;
};

// Follows the callback form of sqlite3_exec: context is the pointer given to Execute, and SQL NULL
// arrives as a null pointer, which has to be tested before it is made into text. A space follows
// each field, the last one too, hence the trailing spaces in the expected lines.
int CollectRow(void* context, int columnCount, char** values, char** names)
{
    Rows& rows = *static_cast<Rows*>(context);
    std::string line;
    for (int i = 0; i < columnCount; ++i) {
        line += std::string(names[i]) + "=" + (values[i] ? values[i] : "null") + " ";
    }
    rows.lines.push_back(line);
    return int(rows.lines.size()) == rows.stopAfter ? 1 : 0;
}

TEST_F(SqliteCompTest, RowsReachTheCallbackAndANonZeroAnswerStopsThem)
{
    // PatchManager.db is already in the folder once the framework has started, as the folder test
    // shows. The table may be in it too, and IF NOT EXISTS lets the script pass either way.
    ASSERT_EQ(db->OpenDB("PatchManager"), SQLITE_OK);
    SqliteComp::ExecuteResult result = db->ExecuteNonQuery(
        "PatchManager", "CREATE TABLE IF NOT EXISTS LastUpdateVersion (SceneId INT PRIMARY KEY, VersionCode INT);"
                        "INSERT INTO LastUpdateVersion VALUES (1, 100); INSERT INTO LastUpdateVersion VALUES (2, NULL);"
                        "INSERT INTO LastUpdateVersion VALUES (3, 300);");
    ASSERT_EQ(result.code, SQLITE_OK) << result.message;

    Rows rows;
    result = db->Execute("PatchManager", "SELECT * FROM LastUpdateVersion ORDER BY SceneId", &rows, &CollectRow);
    EXPECT_EQ(result.code, SQLITE_OK);
    EXPECT_EQ(rows.lines, (std::vector<std::string>{"SceneId=1 VersionCode=100 ", "SceneId=2 VersionCode=null ",
                                                    "SceneId=3 VersionCode=300 "}));
    Rows stopped;
    stopped.stopAfter = 1;
    result = db->Execute("PatchManager", "SELECT * FROM LastUpdateVersion", &stopped, &CollectRow);
    // The row whose answer stops the query has been stored by then, so one line is kept although
    // the code is SQLITE_ABORT.
    EXPECT_EQ(result.code, SQLITE_ABORT);
    EXPECT_EQ(stopped.lines.size(), 1u);

    // The data outlives the component: a new run opens the same file.
    db->CloseAllDB();
    EXPECT_FALSE(db->IsDBOpened("PatchManager"));
    ASSERT_EQ(db->OpenDB("PatchManager"), SQLITE_OK);
    Rows again;
    db->Execute("PatchManager", "SELECT VersionCode FROM LastUpdateVersion WHERE SceneId = 3", &again, &CollectRow);
    EXPECT_EQ(again.lines, (std::vector<std::string>{"VersionCode=300 "}));
}

TEST_F(SqliteCompTest, LuaRequestsGetResultTablesAndRowsAsMethodCalls)
{
    // The handlers are defined with a colon, so self is the request table only if they are called
    // as its methods; the begin line checks that. Each row gives one begin, its columns counted
    // from 0, and one end. A NULL value arrives here as the text NULL, not as the null pointer a C
    // callback gets.
    ASSERT_TRUE(run.Lua(R"(
        local db = Tovera.GetSQLiteComp()
        TestLog("open " .. db:OpenDB("game") .. " " .. db:OpenDB("game"))
        local r = db:ExecuteNonQuery({ m_dbName = "game", m_cmd =
            "CREATE TABLE p (id INT, name TEXT, score INT);" ..
            "INSERT INTO p VALUES (1, 'ann', 10); INSERT INTO p VALUES (2, 'bob', NULL);" })
        TestLog("create " .. r.result .. " " .. tostring(r.msg))
        local q = { m_dbName = "game", m_cmd = "SELECT * FROM p ORDER BY id", m_columnLen = 3 }
        function q:HandleColumnBegin() TestLog("begin " .. tostring(self == q)) end
        function q:HandleColumn(i, name, value) TestLog("column " .. i .. " " .. name .. " " .. value) end
        function q:HandleColumnEnd() TestLog("end") end
        TestLog("query " .. db:Execute(q).result)
        local bad = db:ExecuteNonQuery({ m_dbName = "game", m_cmd = "SELEC nothing" })
        TestLog("syntax " .. bad.result .. " " .. bad.msg)
        local closed = db:ExecuteNonQuery({ m_dbName = "none", m_cmd = "SELECT 1" })
        TestLog("closed " .. closed.result .. " " .. tostring(closed.msg))
        db:CloseAllDB()
        TestLog("after " .. tostring(db:IsDBOpened("game")) .. " " .. db:CloseDB("game"))
    )"));
    // A result without a message has nil in msg, which is why the script wraps it in tostring:
    // joining nil to a string would raise.
    EXPECT_EQ(LuaLines(), (std::vector<std::string>{
                              "lua main",
                              "lua open 0 200",
                              "lua create 0 nil",
                              "lua begin true",
                              "lua column 0 id 1",
                              "lua column 1 name ann",
                              "lua column 2 score 10",
                              "lua end",
                              "lua begin true",
                              "lua column 0 id 2",
                              "lua column 1 name bob",
                              "lua column 2 score NULL",
                              "lua end",
                              "lua query 0",
                              "lua syntax 1 near \"SELEC\": syntax error",
                              "lua closed 201 nil",
                              "lua after false 201",
                          }));
}

TEST_F(SqliteCompTest, ColumnCountsFromLuaNeverReadPastTheRow)
{
    // The row has two columns, and m_columnLen says how many of them to hand over: 5 is cut to 2,
    // 1.9 loses its fraction and gives 1, and 0 and -2 give none. The request and its seen list
    // are made anew for each length, so no names carry over.
    ASSERT_TRUE(run.Lua(R"(
        local db = Tovera.GetSQLiteComp()
        db:OpenDB("game")
        for _, len in ipairs({ 5, 1, 0, -2, 1.9 }) do
            local q = { m_dbName = "game", m_cmd = "SELECT 'a' AS x, 'b' AS y", m_columnLen = len }
            local seen = {}
            function q:HandleColumnBegin() end
            function q:HandleColumn(i, name, value) seen[#seen + 1] = name end
            function q:HandleColumnEnd() end
            db:Execute(q)
            TestLog(tostring(len) .. ": " .. table.concat(seen, ","))
        end
    )"));
    EXPECT_EQ(LuaLines(),
              (std::vector<std::string>{"lua main", "lua 5: x,y", "lua 1: x", "lua 0: ", "lua -2: ", "lua 1.9: x"}));
}

TEST_F(SqliteCompTest, MalformedRequestsAndHandlerErrorsRaiseInTheScript)
{
    // The last case needs an open database, because its handler runs only when a row arrives. The
    // three before it fail on a missing or mistyped field.
    ASSERT_TRUE(run.Lua("Tovera.GetSQLiteComp():OpenDB('game')"));
    struct Case {
        const char* code;
        const char* message;
    } cases[] = {
        {"db:ExecuteNonQuery({ m_dbName = 1, m_cmd = 'SELECT 1' })", "m_dbName: string expected"},
        {"db:ExecuteNonQuery({ m_dbName = 'game' })", "m_cmd: string expected"},
        {"db:Execute({ m_dbName = 'game', m_cmd = 'SELECT 1', m_columnLen = 'x' })", "m_columnLen: number expected"},
        {"local q = { m_dbName = 'game', m_cmd = 'SELECT 1', m_columnLen = 1 }"
         " function q:HandleColumnBegin() error('handler broke') end db:Execute(q)",
         "handler broke"},
    };
    for (const Case& c : cases) {
        // The pcall turns the raised error into a logged line, so run.Lua itself succeeds. The
        // message is searched for within that line, since Lua's error() puts a position in front
        // of the text.
        std::string code = std::string("local db = Tovera.GetSQLiteComp() local ok, err = pcall(function() ") + c.code +
                           " end) TestLog(tostring(ok) .. ' ' .. tostring(err))";
        ASSERT_TRUE(run.Lua(code)) << c.code;
        const std::string line = run.log->lines.back();
        EXPECT_EQ(line.rfind("lua false ", 0), 0u) << line;
        EXPECT_NE(line.find(c.message), std::string::npos) << line;
    }
    // The component goes on working after a handler failed mid-rows.
    ASSERT_TRUE(run.Lua("TestLog('still ' .. Tovera.GetSQLiteComp():ExecuteNonQuery({ m_dbName = 'game', m_cmd = "
                        "'SELECT 1' }).result)"));
    EXPECT_EQ(run.log->lines.back(), "lua still 0");
}

TEST_F(SqliteCompTest, AHandlerMayCloseItsDatabaseMidRows)
{
    // The first row's handler closes the database and gets 0; the next two get 201 because the
    // name is already free. All three rows still arrive and the query ends with 0, so the
    // connection in use has to outlive its name until Execute is done.
    ASSERT_TRUE(run.Lua(R"(
        local db = Tovera.GetSQLiteComp()
        db:OpenDB("game")
        local q = { m_dbName = "game", m_cmd = "SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3", m_columnLen = 1 }
        function q:HandleColumnBegin() end
        function q:HandleColumn(i, name, value)
            TestLog("row " .. value .. " close " .. db:CloseDB("game"))
        end
        function q:HandleColumnEnd() end
        TestLog("result " .. db:Execute(q).result .. " open " .. tostring(db:IsDBOpened("game")))
    )")) << ::testing::PrintToString(run.TakeTrace());
    EXPECT_EQ(LuaLines(), (std::vector<std::string>{"lua main", "lua row 1 close 0", "lua row 2 close 201",
                                                    "lua row 3 close 201", "lua result 0 open false"}));
    EXPECT_EQ(db->OpenDB("game"), SQLITE_OK); // the file was closed and opens again
}

TEST_F(SqliteCompTest, StoppingClosesEveryDatabase)
{
    ASSERT_EQ(db->OpenDB("a"), SQLITE_OK);
    ASSERT_EQ(db->OpenDB("b"), SQLITE_OK);
    run.Finalize();
    // The test's own shared pointer keeps the component alive, so it can still be asked after the
    // framework has stopped.
    EXPECT_FALSE(db->IsDBOpened("a"));
    EXPECT_FALSE(db->IsDBOpened("b"));
}

} // namespace
