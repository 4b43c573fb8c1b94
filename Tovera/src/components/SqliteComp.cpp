#include "Tovera/components/SqliteComp.h"

#include <sqlite3.h>

#include <algorithm>
#include <exception>

#include "Engine/FileUtils.h"
#include "LuaBind/LuaBind.h"
#include "Nodrik/Sprintf.h"
#include "Tovera/components/FileManager.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/FindComp.h"
#include "Tovera/core/LuaState.h"

namespace Tovera {

namespace {

const char* const kDatabaseFolder = "sql/";

SqliteComp::ExecuteResult Run(sqlite3* db, const std::string& sql, void* context, SqliteComp::RowCallback callback)
{
    SqliteComp::ExecuteResult result;
    char* message = nullptr;
    result.code = sqlite3_exec(db, sql.c_str(), callback, context, &message);
    if (message) {
        result.message = message;
        sqlite3_free(message);
    }
    return result;
}

std::string RequireText(const LuaBind::LuaRef& request, const char* field)
{
    LuaBind::LuaRef value = request.Get(field);
    if (!value.IsString()) {
        throw LuaBind::ArgError(2, std::string(field) + ": string expected, got " + value.ToString());
    }
    return value.Cast<std::string>();
}

// What a Lua request's rows need: the table, and the first failure of a
// handler, which must not unwind through SQLite's C frames.
struct LuaRows {
    LuaBind::LuaRef request;
    std::exception_ptr failure;
};

void DeliverRow(LuaRows& rows, int columnCount, char** values, char** names)
{
    LuaBind::LuaRef lengthValue = rows.request.Get("m_columnLen");
    if (!lengthValue.IsNumber()) {
        throw LuaBind::ArgError(2, "m_columnLen: number expected, got " + lengthValue.ToString());
    }
    // The script's count, but never past the row's own columns.
    const double wanted = lengthValue.Cast<double>();
    const int length = wanted > 0 ? int(std::min<double>(wanted, columnCount)) : 0;
    rows.request.CallMethod("HandleColumnBegin");
    for (int i = 0; i < length; ++i) {
        rows.request.CallMethod("HandleColumn", i, std::string(names[i] ? names[i] : ""),
                                std::string(values[i] ? values[i] : "NULL"));
    }
    rows.request.CallMethod("HandleColumnEnd");
}

int OnLuaRow(void* context, int columnCount, char** values, char** names)
{
    LuaRows& rows = *static_cast<LuaRows*>(context);
    try {
        DeliverRow(rows, columnCount, values, names);
        return 0;
    } catch (...) {
        rows.failure = std::current_exception();
        return 1; // stops the rows; the failure is raised once SQLite has returned
    }
}

} // namespace

SqliteComp::~SqliteComp() = default;

bool SqliteComp::IsReadyToStart()
{
    return IsCompStarted(COMP_ID_FILE_MANAGER);
}

void SqliteComp::OnStart()
{
    m_folder = Engine::FileUtils::GetInstance().GetWritablePath() + kDatabaseFolder;
    std::shared_ptr<FileManager> files = FileManager::GetFileMgr();
    if (files && !files->IsDirectory(kDatabaseFolder, APP_FOLDER_WRITABLE)) {
        files->createDirectory(kDatabaseFolder);
    }
}

bool SqliteComp::IsValidName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

int SqliteComp::OpenDB(const std::string& name)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (m_databases.count(name) != 0) {
        return RESULT_ALREADY_OPEN;
    }
    if (!IsValidName(name)) {
        return SQLITE_CANTOPEN;
    }
    const std::string path = m_folder + Nodrik::Sprintf("%s.db", name.c_str());
    sqlite3* raw = nullptr;
    const int code = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // A failed open still hands out a handle, which must be closed.
    Database db(raw, [](sqlite3* handle) { sqlite3_close(handle); });
    if (code == SQLITE_OK) {
        m_databases[name] = std::move(db);
    }
    return code;
}

int SqliteComp::CloseDB(const std::string& name)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    auto found = m_databases.find(name);
    if (found == m_databases.end()) {
        return RESULT_NOT_OPEN;
    }
    m_databases.erase(found);
    return SQLITE_OK;
}

void SqliteComp::CloseAllDB()
{
    m_databases.clear();
    m_threadChecker.Detach();
}

bool SqliteComp::IsDBOpened(const std::string& name) const
{
    return m_databases.count(name) != 0;
}

SqliteComp::ExecuteResult SqliteComp::ExecuteNonQuery(const std::string& name, const std::string& sql)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    return Execute(name, sql, nullptr, nullptr);
}

SqliteComp::ExecuteResult SqliteComp::Execute(const std::string& name, const std::string& sql, void* context,
                                              RowCallback callback)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    auto found = m_databases.find(name);
    if (found == m_databases.end()) {
        ExecuteResult result;
        result.code = RESULT_NOT_OPEN;
        return result;
    }
    Database db = found->second;
    return Run(db.get(), sql, context, callback);
}

int SqliteComp::ExecuteNonQueryForLua(lua_State* L)
{
    return ExecuteFromLua(L, false);
}

int SqliteComp::ExecuteForLua(lua_State* L)
{
    return ExecuteFromLua(L, true);
}

int SqliteComp::ExecuteFromLua(lua_State* L, bool withRows)
{
    LuaBind::LuaRef request = LuaBind::LuaRef::FromStack(L, 2);
    if (!request.IsTable()) {
        throw LuaBind::ArgError(2, "table expected, got " + request.ToString());
    }
    const std::string name = RequireText(request, "m_dbName");
    const std::string sql = RequireText(request, "m_cmd");
    LuaBind::LuaRef answer = LuaBind::LuaRef::NewTable(L);
    ExecuteResult result;
    if (!withRows) {
        result = ExecuteNonQuery(name, sql);
    } else {
        LuaRows rows{request, nullptr};
        result = Execute(name, sql, &rows, &OnLuaRow);
        if (rows.failure) {
            std::rethrow_exception(rows.failure);
        }
    }
    answer.RawSet("result", result.code);
    if (!result.message.empty()) {
        answer.RawSet("msg", result.message);
    }
    answer.Push(L);
    return 1;
}

std::shared_ptr<SqliteComp> SqliteComp::GetSQLiteComp()
{
    return FindComp<SqliteComp>(COMP_ID_SQLITE);
}

void SqliteComp::RegisterLua()
{
    lua_State* L = LuaEngineState();
    if (!L) {
        return;
    }
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Tovera")
        .AddFunction("GetSQLiteComp", &SqliteComp::GetSQLiteComp)
        .BeginClass<SqliteComp>("SqliteComp")
        .AddFunction("IsDBOpened", &SqliteComp::IsDBOpened)
        .AddFunction("OpenDB", &SqliteComp::OpenDB)
        .AddFunction("CloseDB", &SqliteComp::CloseDB)
        .AddFunction("CloseAllDB", &SqliteComp::CloseAllDB)
        .AddFunction("ExecuteNonQuery", &SqliteComp::ExecuteNonQueryForLua)
        .AddFunction("Execute", &SqliteComp::ExecuteForLua)
        .EndClass()
        .EndNamespace();
}

} // namespace Tovera
