#pragma once

#include <map>
#include <memory>
#include <string>

#include "Nodrik/ThreadChecker.h"
#include "Tovera/core/IComp.h"
#include "Tovera/core/ILuaBridge.h"

struct sqlite3;
struct lua_State;

namespace Tovera {

// Component 17: named SQLite databases kept open for the component's life,
// one file "<name>.db" per name in "sql/" of the writable folder.
//
//   auto db = FindComp<SqliteComp>(COMP_ID_SQLITE);
//   db->OpenDB("PatchManager");                       // 0, or 200 when open already
//   db->ExecuteNonQuery("PatchManager", "CREATE TABLE IF NOT EXISTS ...");
//   db->Execute("PatchManager", "SELECT ...", &rows, &OnRow);
//
// A name is a plain file name: one holding a path separator, or "." or
// "..", is refused with SQLITE_CANTOPEN and opens nothing. Main thread only.
class SqliteComp : public IComp, public ILuaBridge {
public:
    static constexpr int RESULT_ALREADY_OPEN = 200;
    static constexpr int RESULT_NOT_OPEN = 201;

    // Called once per result row; a non-zero answer stops the rows (the
    // statement then ends with SQLITE_ABORT).
    typedef int (*RowCallback)(void* context, int columnCount, char** values, char** columnNames);

    struct ExecuteResult {
        int code = 0;
        std::string message; // SQLite's error message, empty when none
    };

    SqliteComp() = default;
    ~SqliteComp() override;
    SqliteComp(const SqliteComp&) = delete;
    SqliteComp& operator=(const SqliteComp&) = delete;

    bool IsReadyToStart() override;
    void OnStart() override;
    void OnEntry() override {}
    void OnStop() override { CloseAllDB(); }
    void RegisterLua() override;

    int OpenDB(const std::string& name);
    int CloseDB(const std::string& name);
    void CloseAllDB();
    bool IsDBOpened(const std::string& name) const;
    ExecuteResult ExecuteNonQuery(const std::string& name, const std::string& sql);
    ExecuteResult Execute(const std::string& name, const std::string& sql, void* context, RowCallback callback);

    const std::string& GetDatabaseFolder() const { return m_folder; }
    // Whether a name may become a file inside the database folder.
    static bool IsValidName(const std::string& name);

    // Tovera.GetSQLiteComp(): component 17, or nil.
    static std::shared_ptr<SqliteComp> GetSQLiteComp();

private:
    Nodrik::ThreadChecker m_threadChecker;
    // Shared so that a running Execute keeps its connection while a row
    // handler closes the name: the connection closes once the rows are done.
    typedef std::shared_ptr<sqlite3> Database;

    int ExecuteNonQueryForLua(lua_State* L);
    int ExecuteForLua(lua_State* L);
    int ExecuteFromLua(lua_State* L, bool withRows);

    std::string m_folder;
    std::map<std::string, Database> m_databases;
};

} // namespace Tovera
