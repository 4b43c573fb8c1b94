/*
 * Fetches account pictures over HTTP, stores them as PNG files named after the account, answers
 * the Lua callbacks that wait for them, and uploads the player's own picture. A request is either
 * answered at once from m_records or registers a callback and queues a download; the reply handler
 * saves the image and passes the outcome to OnLoaded, which updates the record and its time and
 * then calls the waiting callbacks. The picture picker ends in the same OnLoaded, but comes in
 * from a Java thread through the task queue. An upload has two steps: UploadImage keeps the bytes
 * and asks for a login code, and DoUploadImage sends them when the code arrives. OnStart must have
 * set the folder and read the stored times before any load, and OnBaseConnected sets the own
 * account id that the fallbacks compare with.
 */
#include "Tovera/components/AvatarLoader.h"

#include "Qv2/UserClient.h"
#include "Tovera/components/NetComp.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "Engine/FileUtils.h"
#include "Engine/Image.h"
#include "LuaBind/LuaBind.h"
#include "Nodrik/Sprintf.h"
#include "Nodrik/Trace.h"
#include "Nodrik/UrlEncode.h"
#include "Tovera/components/Environment.h"
#include "Tovera/components/FileManager.h"
#include "Tovera/components/ResourceManager.h"
#include "Tovera/components/SqliteComp.h"
#include "Tovera/components/TaskQueue.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/FindComp.h"
#include "Tovera/core/LuaState.h"
#include "Tovera/cross/FacebookCross.h"
#include "Tovera/cross/PictureCross.h"

namespace Tovera {

const char* const AvatarLoader::DATABASE_NAME = "AvatarLoader";
// The account id is the primary key, which is what lets WRITE_ONE_SQL replace an account's row
// instead of adding a second one. The table name is repeated in the three statements and is part
// of databases already on devices, so a change of spelling would leave their rows unread.
const char* const AvatarLoader::CREATE_SQL =
    "CREATE TABLE IF NOT EXISTS AvatarRecoreTable( AccountId INT PRIMARY KEY, CreateTime BIGINT )";
// HandleRecord reads the columns by position and ignores their names, so the id must stay first
// and the time second.
const char* const AvatarLoader::READ_ALL_SQL = "SELECT [AccountId], [CreateTime] FROM AvatarRecoreTable";
const char* const AvatarLoader::WRITE_ONE_SQL =
    "INSERT OR REPLACE INTO AvatarRecoreTable( AccountId, CreateTime ) VALUES ( %d, %d )";

// The link from a pending reply back to the loader. Callbacks hold it weakly while m_alive holds
// it strongly, so after the loader is destroyed the lock fails and the reply is dropped. Locking
// keeps only this struct alive, not the loader behind the pointer; it must therefore be locked and
// used on the thread that also destroys the loader.
struct AvatarLoader::Alive {
    AvatarLoader* owner;
};

namespace {

const int kRequestPriority = 1;
const unsigned int kRequestTimeoutMs = 5000;
const int kUploadSends = 3;
// The trailing slash is needed: file names are appended to the folder without a separator.
const char* const kFolderName = "avatar/";

// The test hooks; set before the framework runs, read on the main thread.
struct Hooks {
    // Guards the three hooks below. Readers copy a hook under the lock and call the copy after
    // releasing it, because a hook that itself sets a hook would otherwise lock this mutex twice.
    std::mutex mutex;
    AvatarLoader::Session session;
    std::function<std::int64_t()> clock;
    std::function<std::string()> facebookId;
};

Hooks& TheHooks()
{
    // Created on first use and not freed, so it stays usable even while other static objects are
    // being destroyed at exit.
    static Hooks* hooks = new Hooks();
    return *hooks;
}

std::int64_t Now()
{
    std::function<std::int64_t()> clock;
    {
        std::lock_guard<std::mutex> lock(TheHooks().mutex);
        clock = TheHooks().clock;
    }
    // Seconds since the epoch, the unit used for the stored times, the date in the picture address
    // and the day comparison.
    return clock ? clock() : static_cast<std::int64_t>(std::time(nullptr));
}

std::shared_ptr<NetComp> SessionComp()
{
    return FindComp<NetComp>(COMP_ID_NET);
}

// The session component's session, for what a test did not set.
AvatarLoader::Session TheSession()
{
    // Works on a copy and fills each empty member by itself, so a test may replace only one of the
    // three. The defaults look the session component up when they are called, not when they are
    // made, and so follow a component that comes or goes in between.
    AvatarLoader::Session session;
    {
        std::lock_guard<std::mutex> lock(TheHooks().mutex);
        session = TheHooks().session;
    }
    if (!session.ownAccount) {
        session.ownAccount = [](std::uint32_t& accountId, std::string& userName) {
            std::shared_ptr<NetComp> net = SessionComp();
            std::shared_ptr<Qv2::IUserClient> client = net ? net->GetUserClient() : nullptr;
            // No component and no client both count as no session; the two outputs are then left
            // as they were.
            if (!client) {
                return false;
            }
            accountId = client->GetAccountId();
            userName = client->GetConnectParameters().userName;
            return true;
        };
    }
    if (!session.loginType) {
        session.loginType = [] {
            std::shared_ptr<NetComp> net = SessionComp();
            // With no session component the answer is -1, which LoadFBAvatarFromLua refuses like
            // any login type other than 1.
            return net ? static_cast<int>(net->GetLoginType()) : -1;
        };
    }
    if (!session.queryLoginCode) {
        session.queryLoginCode = [](std::function<void(const std::string& lc)> callback) {
            // Without a session component the callback is dropped uncalled, and an upload waiting
            // for the code is not sent.
            if (std::shared_ptr<NetComp> net = SessionComp()) {
                net->QueryLcEncode(std::move(callback));
            }
        };
    }
    return session;
}

std::string FacebookUserId()
{
    std::function<std::string()> userId;
    {
        std::lock_guard<std::mutex> lock(TheHooks().mutex);
        userId = TheHooks().facebookId;
    }
    return userId ? userId() : FacebookCross::getUserId();
}

std::string Setting(const char* tag)
{
    std::shared_ptr<Environment> settings = FindComp<Environment>(COMP_ID_ENVIRONMENT);
    // A missing component or missing settings read as an empty text. An address made from that has
    // no web prefix, so IsWebAddress stops the load before anything is changed.
    return settings && settings->GetSetting() ? settings->GetSetting()->GetTagData(tag) : std::string();
}

bool IsWebAddress(const std::string& url)
{
    // Compares the prefix exactly, so upper-case schemes are refused. A text shorter than the
    // prefix just compares unequal.
    return url.compare(0, 7, "http://") == 0 || url.compare(0, 8, "https://") == 0;
}

// A whole decimal number, nothing else.
bool ReadDecimal(const char* text, long long& value)
{
    // Null must be caught here because a database column can hold NULL. As strtoll does the
    // reading, leading white space and a sign are accepted, while anything after the digits is
    // refused: " 12" passes, "12 " and "12a" do not.
    if (!text || !*text) return false;
    // strtoll reports overflow only by setting errno and does not reset it on success, so an old
    // value would make a good number look bad.
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return errno == 0 && *end == '\0';
}

// Form values: letters, digits and "~_.-" stay, a space becomes "+", every
// other octet "%xx".
std::string EncodeFormValue(const std::string& value)
{
    return Nodrik::UrlEncodeValue(value);
}

void PushToMainThread(TaskQueue::Task task)
{
    // Without the task queue the task is dropped. The caller may be on a Java thread and must not
    // run it there instead.
    if (std::shared_ptr<TaskQueue> queue = FindComp<TaskQueue>(COMP_ID_TASK_QUEUE)) queue->PushTask(std::move(task));
}

} // namespace

// Members left empty fall back to the real session component, so passing an empty Session undoes
// an earlier call.
void AvatarLoader::SetSessionForTest(Session session)
{
    std::lock_guard<std::mutex> lock(TheHooks().mutex);
    TheHooks().session = std::move(session);
}

void AvatarLoader::SetClockForTest(std::function<std::int64_t()> clock)
{
    std::lock_guard<std::mutex> lock(TheHooks().mutex);
    TheHooks().clock = std::move(clock);
}

void AvatarLoader::SetFacebookIdForTest(std::function<std::string()> userId)
{
    std::lock_guard<std::mutex> lock(TheHooks().mutex);
    TheHooks().facebookId = std::move(userId);
}

AvatarLoader::AvatarLoader() : m_alive(std::make_shared<Alive>(Alive{this})) {}

AvatarLoader::~AvatarLoader() = default;

// Checks the components that later steps lean on: OnStart needs the file manager and the database,
// and the loads need the resource manager. Without a root or component manager the answer is
// simply not yet.
bool AvatarLoader::IsReadyToStart()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Baal* root = Baal::GetInstance();
    std::shared_ptr<CompMgr> compMgr = root ? root->GetCompMgr() : nullptr;
    if (!compMgr) return false;
    for (int id : {COMP_ID_RESOURCE_MANAGER, COMP_ID_FILE_MANAGER, COMP_ID_NET, COMP_ID_SQLITE}) {
        // A build without the session component has nothing to wait for:
        // every own-picture operation then finds no session.
        if (id == COMP_ID_NET && !compMgr->IsContain(id)) continue;
        if (!compMgr->IsStartUp(id)) return false;
    }
    return true;
}

void AvatarLoader::OnStart()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    // Set first, since each picture path below is built from it.
    m_folder = Engine::FileUtils::GetInstance().GetWritablePath() + kFolderName;
    if (std::shared_ptr<FileManager> files = FindComp<FileManager>(COMP_ID_FILE_MANAGER)) {
        if (!files->IsDirectory(m_folder, APP_FOLDER_WRITABLE)) {
            // A plain file under the folder's name would stand in the way of creating the
            // directory, so it is removed before that.
            if (files->IsFileExist(m_folder, APP_FOLDER_WRITABLE)) files->RemoveFile(m_folder);
            files->createDirectory(m_folder);
        }
    }
    m_records.clear();
    m_callbacks.clear();
    m_callbacksPerAccount.clear();
    if (std::shared_ptr<SqliteComp> db = FindComp<SqliteComp>(COMP_ID_SQLITE)) {
        db->OpenDB(DATABASE_NAME);
        // Has to run before the read, which would fail on a new database without the table.
        // HandleRecord then adds one entry to m_storeTimes per readable row.
        db->Execute(DATABASE_NAME, CREATE_SQL, nullptr, nullptr);
        db->Execute(DATABASE_NAME, READ_ALL_SQL, &m_storeTimes, &HandleRecord);
    }
    // The table holds no paths or states, so both are rebuilt: an account with a stored time
    // counts as ready, and its path follows from its id. LoadAvatarFromLua answers from such a
    // record without a request as long as the time is of the current day.
    for (const auto& entry : m_storeTimes) {
        AvatarInfo& info = m_records[entry.first];
        info.state = AVATAR_READY;
        info.type = AVATAR_ACCOUNT;
        info.path = m_folder + PictureFileName(entry.first);
    }
}

void AvatarLoader::OnStop()
{
    if (std::shared_ptr<ResourceManager> queue = FindComp<ResourceManager>(COMP_ID_RESOURCE_MANAGER)) {
        // Requests are stopped by address, which is why Queue and DoUploadImage note each one they
        // hand over. This method itself answers no waiting callback; the next OnStart clears them.
        for (const std::string& url : m_requestsInQueue) queue->StopLoadingByURL(url);
        m_requestsInQueue.clear();
    }
    if (std::shared_ptr<SqliteComp> db = FindComp<SqliteComp>(COMP_ID_SQLITE)) db->CloseDB(DATABASE_NAME);
    m_threadChecker.Detach();
}

// Row callback in the style of sqlite3_exec, with m_storeTimes as the context. It returns 0 for
// bad rows too, because a nonzero result would end the query and lose the rows after it.
int HandleRecord(void* context, int columnCount, char** values, char** names)
{
    (void)names;
    auto* times = static_cast<std::map<int, std::int64_t>*>(context);
    long long accountId = 0;
    long long createTime = 0;
    if (!times || columnCount < 2 || !values) return 0;
    if (!ReadDecimal(values[0], accountId) || !ReadDecimal(values[1], createTime)) return 0;
    // The map is keyed by int and the table holds ids in signed form. Account 3000000000 is stored
    // as -1294967296 and passes; the unsigned form would be out of range and is skipped, not cut
    // down to another account's id.
    if (accountId < INT_MIN || accountId > INT_MAX) return 0;
    (*times)[static_cast<int>(accountId)] = createTime;
    return 0;
}

// Uses the unsigned id, as the server does: the signed key -1294967296 gives "3000000000.png".
// Saving, OnStart and OwnPicturePath share this method so that they agree on the name.
std::string AvatarLoader::PictureFileName(int accountId)
{
    return std::to_string(static_cast<std::uint32_t>(accountId)) + ".png";
}

// Builds the download address from a folder template and the account. With modulus "100", account
// 12345 falls into slot 45, and a base ending in "/%d" gives an address ending in
// "/45/12345.png?date=" and the time. The date changes with every second, so an address from an
// earlier time is not repeated.
std::string AvatarLoader::AvatarUrl(const std::string& base, const std::string& modulus, int accountId,
                                    std::int64_t now)
{
    // The server names accounts by their unsigned id; the divisor's sign
    // does not matter to a truncating remainder of a non-negative number.
    const unsigned long long account = static_cast<std::uint32_t>(accountId);
    long long divisor = 0;
    // An unreadable or out-of-range modulus is treated as 0, and 0 means the account number itself
    // is the slot. This also keeps a division by zero from happening below.
    if (!ReadDecimal(modulus.c_str(), divisor) || divisor < INT_MIN || divisor > INT_MAX) divisor = 0;
    const unsigned long long size = static_cast<unsigned long long>(divisor < 0 ? -divisor : divisor);
    const unsigned long long slot = size == 0 ? account : account % size;
    try {
        // The template comes from the settings and a faulty one can make the formatting throw. It
        // is then logged and answered with an empty text, which StartLoadAvatar turns into a
        // failed answer for this call.
        return Nodrik::Sprintf(base, slot) + "/" + std::to_string(account) + ".png" + Nodrik::Sprintf("?date=%d", now);
    } catch (const std::exception& error) {
        Nodrik::Trace::WriteWarning((std::string("AvatarLoader: bad avatar template: ") + error.what()).c_str());
        return std::string();
    }
}

// Builds the body of the upload. The image goes in as hexadecimal text, high half of the byte
// first, so the byte 0x3A becomes "3A" and the text is twice as long as the picture. These digits
// need no form encoding, unlike the account name and the code.
std::string AvatarLoader::UploadForm(std::uint32_t accountId, const std::string& account, const std::string& lc,
                                     const std::vector<std::uint8_t>& bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string image;
    image.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        image += kHex[byte >> 4];
        image += kHex[byte & 0x0F];
    }
    return "accountId=" + std::to_string(accountId) + "&account=" + EncodeFormValue(account) +
           "&lc=" + EncodeFormValue(lc) + "&image=" + image;
}

// Compares calendar days in the device's time zone, not a span of 24 hours: 23:59 and 00:01 are
// different days although two minutes apart. The year is needed because the day number repeats
// each year. A time that cannot be converted counts as another day, which makes a picture stale.
bool AvatarLoader::IsSameLocalDay(std::int64_t a, std::int64_t b)
{
    const std::time_t first = static_cast<std::time_t>(a);
    const std::time_t second = static_cast<std::time_t>(b);
    std::tm one{};
    std::tm two{};
    if (!localtime_r(&first, &one) || !localtime_r(&second, &two)) return false;
    return one.tm_year == two.tm_year && one.tm_yday == two.tm_yday;
}

AvatarLoader::Answer AvatarLoader::LuaAnswer(const LuaBind::LuaRef& callback)
{
    // The Lua reference is held by value inside the answer, so copies of the answer belong on the
    // main thread. A callback that is not a function is ignored, and the load still runs.
    return [callback](bool ok, int type, const std::string& path) {
        if (callback.IsFunction()) callback(ok, type, path);
    };
}

bool AvatarLoader::OwnAccountId(std::uint32_t& accountId) const
{
    Session session = TheSession();
    std::string userName;
    return session.ownAccount && session.ownAccount(accountId, userName);
}

// Depends on m_ownAccountId as set by OnBaseConnected, not on the session of the moment.
std::string AvatarLoader::OwnPicturePath() const
{
    return m_folder + PictureFileName(m_ownAccountId);
}

// Registers an answer in two maps that must stay in step: m_callbacks finds it by id for
// cancelling, m_callbacksPerAccount finds all that wait for one account. OnLoaded empties both.
int AvatarLoader::AddLoadAvatar(int accountId, Answer answer)
{
    // Ids never wrap to 0 or -1: those two mean "answered already".
    do {
        m_callbackCounter = m_callbackCounter == INT_MAX ? 1 : m_callbackCounter + 1;
    } while (m_callbackCounter == 0 || m_callbackCounter == -1 || m_callbacks.count(m_callbackCounter) != 0);
    OnLoadedCallback& waiting = m_callbacks[m_callbackCounter];
    waiting.cancelled = false;
    waiting.call = std::move(answer);
    m_callbacksPerAccount[accountId].insert(m_callbackCounter);
    return m_callbackCounter;
}

void AvatarLoader::CancelLoadAvatar(int callbackId)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (callbackId == 0 || callbackId == -1) return;
    auto found = m_callbacks.find(callbackId);
    // Only marks the entry. The download goes on and its picture is still stored for later
    // requests; OnLoaded removes the entry without calling it.
    if (found != m_callbacks.end()) found->second.cancelled = true;
}

// Returns 0 when the callback was already called with a picture, -1 when it was already called
// with a failure, and otherwise an id that CancelLoadAvatar accepts. In the first two cases the
// callback runs before this method returns.
int AvatarLoader::LoadAvatarFromLua(int accountId, LuaBind::LuaRef callback, int sendCount)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Answer answer = LuaAnswer(callback);
    if (accountId == 0 || sendCount <= 0) {
        answer(false, AVATAR_ACCOUNT, std::string());
        return -1;
    }
    auto time = m_storeTimes.find(accountId);
    // One answer, good or bad, lasts for a local day. If a load fails at 10:00, later requests
    // that day are answered false without asking the server, and the first one after midnight
    // starts a new load.
    const bool stale = time == m_storeTimes.end() || !IsSameLocalDay(time->second, Now());
    auto found = m_records.find(accountId);
    if (found == m_records.end()) return StartLoadAvatar(accountId, nullptr, std::move(answer), sendCount);
    AvatarInfo& info = found->second;
    switch (info.state) {
    case AVATAR_READY:
        if (stale) return StartLoadAvatar(accountId, &info, std::move(answer), sendCount);
        answer(true, AVATAR_ACCOUNT, info.path);
        return 0;
    case AVATAR_FAILED:
        if (stale) return StartLoadAvatar(accountId, &info, std::move(answer), sendCount);
        answer(false, AVATAR_ACCOUNT, std::string());
        return -1;
    case AVATAR_LOADING:
        // Joins the load already under way instead of queueing a second one. The new send count
        // has no effect, and the callback receives the type of the running load.
        return AddLoadAvatar(accountId, std::move(answer));
    default:
        answer(false, AVATAR_ACCOUNT, std::string());
        return -1;
    }
}

int AvatarLoader::LoadFBAvatarFromLua(LuaBind::LuaRef callback)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Answer answer = LuaAnswer(callback);
    Session session = TheSession();
    std::uint32_t own = 0;
    std::string userName;
    // Any login type but 1, or no session, is answered false before the records are touched.
    if (!session.loginType || session.loginType() != 1 || !session.ownAccount || !session.ownAccount(own, userName)) {
        answer(false, AVATAR_FACEBOOK, std::string());
        return -1;
    }
    const int accountId = static_cast<int>(own);
    auto found = m_records.find(accountId);
    if (found == m_records.end()) return StartLoadFbAvatar(accountId, nullptr, std::move(answer));
    AvatarInfo& info = found->second;
    // There is no daily limit here: a failed load is tried again on each call, while a ready
    // Facebook picture is reused for as long as the record lasts. A record of another type is
    // taken over even while it is loading. Its late reply then no longer matches the record's type
    // and is ignored, and its callbacks are answered by the Facebook load.
    if (info.type != AVATAR_FACEBOOK || info.state == AVATAR_FAILED) {
        return StartLoadFbAvatar(accountId, &info, std::move(answer));
    }
    switch (info.state) {
    case AVATAR_READY:
        answer(true, AVATAR_FACEBOOK, info.path);
        return 0;
    case AVATAR_LOADING:
        return AddLoadAvatar(accountId, std::move(answer));
    default:
        answer(false, AVATAR_FACEBOOK, std::string());
        return -1;
    }
}

bool AvatarLoader::Queue(const std::string& url, int sendCount, int accountId, ReplyHandler handler)
{
    std::shared_ptr<ResourceManager> queue = FindComp<ResourceManager>(COMP_ID_RESOURCE_MANAGER);
    if (!queue) return false;
    // The reply may come after the loader is gone, so the request carries the weak link and the
    // handler as a member pointer, not a bare pointer to the loader.
    std::weak_ptr<Alive> alive = m_alive;
    queue->LoadHttpRequest(
        url, {}, {}, 0,
        [alive, accountId, handler](std::shared_ptr<Engine::HttpResponse> response) {
            if (std::shared_ptr<Alive> live = alive.lock()) (live->owner->*handler)(accountId, response);
        },
        nullptr, static_cast<unsigned int>(sendCount), kRequestPriority, kRequestTimeoutMs, false);
    m_requestsInQueue.push_back(url);
    return true;
}

int AvatarLoader::StartLoadAvatar(int accountId, AvatarInfo* info, Answer answer, int sendCount)
{
    // The address is made before anything changes: a bad template or address
    // fails this call alone, never leaving a record that waits for nothing.
    const std::string url =
        AvatarUrl(Setting(SettingXML::TAG_AVATAR), Setting(SettingXML::TAG_AVATAR_MOD), accountId, Now());
    if (!IsWebAddress(url) || !FindComp<ResourceManager>(COMP_ID_RESOURCE_MANAGER)) {
        answer(false, AVATAR_ACCOUNT, std::string());
        return -1;
    }
    // The caller passes the record it found, or null to create one. The pointer stays good because
    // inserting into a std::map does not move its elements.
    if (!info) info = &m_records[accountId];
    info->state = AVATAR_LOADING;
    info->path.clear();
    info->type = AVATAR_ACCOUNT;
    // Registered before the request is queued, so that a reply finds the callback waiting. The
    // result of Queue needs no check, as the resource manager was found above.
    const int callbackId = AddLoadAvatar(accountId, std::move(answer));
    Queue(url, sendCount, accountId, &AvatarLoader::OnAvatarReply);
    return callbackId;
}

int AvatarLoader::StartLoadFbAvatar(int accountId, AvatarInfo* info, Answer answer)
{
    std::string url;
    try {
        // The template takes the Facebook user id and then the wanted width and height, which must
        // equal PICTURE_SIDE because SaveImageToFile refuses any other size.
        url = Nodrik::Sprintf(Setting(SettingXML::TAG_FB_AVATAR), FacebookUserId(), PICTURE_SIDE, PICTURE_SIDE);
    } catch (const std::exception& error) {
        Nodrik::Trace::WriteWarning(
            (std::string("AvatarLoader: bad Facebook picture template: ") + error.what()).c_str());
    }
    if (!IsWebAddress(url) || !FindComp<ResourceManager>(COMP_ID_RESOURCE_MANAGER)) {
        answer(false, AVATAR_FACEBOOK, std::string());
        return -1;
    }
    if (!info) info = &m_records[accountId];
    info->state = AVATAR_LOADING;
    info->path.clear();
    info->type = AVATAR_FACEBOOK;
    const int callbackId = AddLoadAvatar(accountId, std::move(answer));
    Queue(url, 1, accountId, &AvatarLoader::OnFbAvatarReply);
    return callbackId;
}

void AvatarLoader::ForgetRequest(const std::string& url)
{
    for (auto it = m_requestsInQueue.begin(); it != m_requestsInQueue.end(); ++it) {
        if (*it == url) {
            // Removes one entry only. The same address can be noted more than once, and each entry
            // stands for one request.
            m_requestsInQueue.erase(it);
            return;
        }
    }
}

void AvatarLoader::OnAvatarReply(int accountId, const std::shared_ptr<Engine::HttpResponse>& response)
{
    bool ok = false;
    std::string path;
    const std::vector<char>& body = response->GetResponseData();
    if (response->IsSucceed() && response->GetResponseCode() == 200) {
        if (body.size() >= MIN_BODY_BYTES) {
            path = ExtractImage(accountId, &body);
            ok = !path.empty();
        }
    } else if (accountId != 0 && accountId == m_ownAccountId) {
        const std::string own = OwnPicturePath();
        // The server has no picture for the own account, so the local one is offered to it. The
        // file is decoded and saved again without rounding, as a check that it is a real picture,
        // and the bytes read before that are uploaded.
        if (response->GetResponseCode() == 404) {
            if (auto bytes = Engine::FileUtils::GetInstance().ReadBytes(own)) {
                const std::string saved =
                    SaveImageToFile(m_ownAccountId, bytes->data(), static_cast<int>(bytes->size()), false);
                // Only a picture that is really one goes to the server.
                if (!saved.empty()) UploadImage(bytes->data(), static_cast<int>(bytes->size()));
            }
        }
        // The own picture stands in, but only when there is one.
        ok = Engine::FileUtils::GetInstance().IsFileExist(own);
        if (ok) path = own;
    }
    ForgetRequest(response->GetHttpRequest() ? response->GetHttpRequest()->GetUrl() : std::string());
    OnLoaded(accountId, ok, AVATAR_ACCOUNT, path);
}

void AvatarLoader::OnFbAvatarReply(int accountId, const std::shared_ptr<Engine::HttpResponse>& response)
{
    bool ok = false;
    std::string path;
    // Unlike the account reply, a succeeded request is judged by its body whatever its code, since
    // SaveImageToFile rejects what is not a picture of the right size. The code 200 is required
    // only for the upload, which sends the received bytes and not the rounded file.
    if (response->IsSucceed()) {
        const std::vector<char>& body = response->GetResponseData();
        const auto* bytes = reinterpret_cast<const unsigned char*>(body.data());
        path = SaveImageToFile(accountId, bytes, static_cast<int>(body.size()), true);
        ok = !path.empty();
        // Only a real picture of the right size becomes the own picture.
        if (ok && response->GetResponseCode() == 200) UploadImage(bytes, static_cast<int>(body.size()));
    } else if (accountId != 0 && accountId == m_ownAccountId) {
        const std::string own = OwnPicturePath();
        ok = Engine::FileUtils::GetInstance().IsFileExist(own);
        if (ok) path = own;
    }
    ForgetRequest(response->GetHttpRequest() ? response->GetHttpRequest()->GetUrl() : std::string());
    OnLoaded(accountId, ok, AVATAR_FACEBOOK, path);
}

// Ends a load of any kind. The type check drops replies that were overtaken: if a Facebook load
// has taken over a record, the older account reply leaves here without changing the record or
// calling anyone.
void AvatarLoader::OnLoaded(int accountId, bool ok, AvatarType type, const std::string& path)
{
    auto found = m_records.find(accountId);
    if (found == m_records.end() || found->second.type != type) return;
    AvatarInfo& info = found->second;
    if (ok) {
        info.state = AVATAR_READY;
        info.path = path;
        // A success is written to the database and so survives a restart. A failure is stamped in
        // memory only, and a failed pick of an own picture leaves the time as it was.
        UpdateRecordTime(accountId, true);
    } else {
        info.state = AVATAR_FAILED;
        info.path.clear();
        if (type != AVATAR_CUSTOMER) UpdateRecordTime(accountId, false);
    }
    // Taken out first: a callback may start the next load of this account.
    std::set<int> ids;
    ids.swap(m_callbacksPerAccount[accountId]);
    // The callbacks are moved out of both maps before the first one runs, so the loop goes over a
    // local list that new loads or cancels made by a callback cannot disturb.
    std::vector<OnLoadedCallback> due;
    for (int id : ids) {
        auto waiting = m_callbacks.find(id);
        if (waiting == m_callbacks.end()) continue;
        due.push_back(std::move(waiting->second));
        m_callbacks.erase(waiting);
    }
    for (const OnLoadedCallback& callback : due) {
        if (!callback.cancelled && callback.call) callback.call(ok, type, path);
    }
}

void AvatarLoader::UpdateRecordTime(int accountId, bool writeDb)
{
    const std::int64_t now = Now();
    m_storeTimes[accountId] = now;
    if (!writeDb) return;
    if (std::shared_ptr<SqliteComp> db = FindComp<SqliteComp>(COMP_ID_SQLITE)) {
        db->Execute(DATABASE_NAME, Nodrik::Sprintf(WRITE_ONE_SQL, accountId, now), nullptr, nullptr);
    }
}

std::string AvatarLoader::ExtractImage(int accountId, const std::vector<char>* data)
{
    const std::vector<unsigned char> copy(data->begin(), data->end());
    return SaveImageToFile(accountId, copy.data(), static_cast<int>(copy.size()), true);
}

// Decodes the bytes, checks the size and writes the account's PNG. The result is the path, or an
// empty text when the bytes are no picture of exactly PICTURE_SIDE by PICTURE_SIDE; callers use
// that to decide whether the picture may be shown or uploaded.
std::string AvatarLoader::SaveImageToFile(int accountId, const unsigned char* bytes, int size, bool round)
{
    if (!bytes || size <= 0) return std::string();
    Engine::Image image;
    if (!image.InitWithImageData(bytes, static_cast<std::size_t>(size)) || image.GetWidth() != PICTURE_SIDE ||
        image.GetHeight() != PICTURE_SIDE) {
        return std::string();
    }
    const std::string path = m_folder + PictureFileName(accountId);
    if (!round) {
        image.SaveToFile(path, false);
        return path;
    }
    // Bytes per pixel, which selects the layout below: 1 grey, 2 grey and alpha, 3 colour, 4
    // colour and alpha. Depths that do not fill whole bytes are refused.
    const int n = image.GetBitsPerPixel() / 8;
    if (n < 1 || n > 4 || image.GetBitsPerPixel() % 8 != 0) return std::string();
    // Starts out as zeros, that is fully transparent, so pixels the loop skips need no further
    // work.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(PICTURE_SIDE) * PICTURE_SIDE * 4, 0);
    const std::uint8_t* source = image.GetData();
    const std::size_t length = image.GetDataLen();
    const double radius = PICTURE_SIDE / 2;
    for (int y = 0; y < PICTURE_SIDE; ++y) {
        for (int x = 0; x < PICTURE_SIDE; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * PICTURE_SIDE + x;
            // Guards against image data shorter than the size promises; the pixels without a
            // source stay transparent.
            if (i * n >= length) break;
            const double dx = x - radius;
            const double dy = y - radius;
            // Cuts a circle with a hard edge. With a side of 150 the centre is at 75,75: the pixel
            // at 0,75 lies exactly 75 away and is kept, the corner at 0,0 lies about 106 away and
            // stays transparent.
            if (std::sqrt(dx * dx + dy * dy) > radius) continue;
            const std::uint8_t* in = source + i * n;
            std::uint8_t* pixel = &out[i * 4];
            // Grey spreads to all three colours; a missing alpha is opaque.
            switch (n) {
            case 1:
                pixel[0] = pixel[1] = pixel[2] = in[0];
                pixel[3] = 255;
                break;
            case 2:
                pixel[0] = pixel[1] = pixel[2] = in[0];
                pixel[3] = in[1];
                break;
            case 3:
                pixel[0] = in[0];
                pixel[1] = in[1];
                pixel[2] = in[2];
                pixel[3] = 255;
                break;
            default:
                pixel[0] = in[0];
                pixel[1] = in[1];
                pixel[2] = in[2];
                pixel[3] = in[3];
                break;
            }
        }
    }
    Engine::Image rounded;
    // The alpha mode of the source is passed on because kept pixels are copied unchanged. The
    // cleared ones are zero in colour and alpha, which is valid in both modes.
    if (!rounded.InitWithRawData(out.data(), out.size(), PICTURE_SIDE, PICTURE_SIDE, image.HasPremultipliedAlpha())) {
        return std::string();
    }
    rounded.SaveToFile(path, false);
    return path;
}

// Own picture: pick, store, upload.

int AvatarLoader::LoadCostomerAvatarFromLua(LuaBind::LuaRef callback)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Answer answer = LuaAnswer(callback);
    std::uint32_t own = 0;
    if (!OwnAccountId(own)) {
        answer(false, AVATAR_CUSTOMER, std::string());
        return -1;
    }
    const int accountId = static_cast<int>(own);
    auto found = m_records.find(accountId);
    return StartLoadCustomerAvatar(accountId, found == m_records.end() ? nullptr : &found->second, std::move(answer));
}

int AvatarLoader::StartLoadCustomerAvatar(int accountId, AvatarInfo* info, Answer answer)
{
    if (!info) info = &m_records[accountId];
    // Taken before the record is overwritten, so that a cancelled pick can bring the earlier
    // picture back through OnNoPicture. Setting the type to the customer kind also makes late
    // download replies for this account miss the record.
    const int stateBefore = info->state;
    const std::string pathBefore = info->path;
    info->state = AVATAR_LOADING;
    info->path.clear();
    info->type = AVATAR_CUSTOMER;
    const int callbackId = AddLoadAvatar(accountId, std::move(answer));
    std::weak_ptr<Alive> alive = m_alive;
    // The answer comes on a Java thread: it only posts, and the task finds
    // the component again on the main thread.
    PictureCross::PickAndClipImage(PICTURE_SIDE, PICTURE_SIDE,
                                   [alive, stateBefore, pathBefore](bool ok, const std::string& path) {
                                       // The weak link is only copied on the Java thread and
                                       // locked inside the task, so the loader is touched on the
                                       // main thread alone. The path is captured by value because
                                       // the reference ends with the call.
                                       PushToMainThread([alive, ok, path, stateBefore, pathBefore] {
                                           std::shared_ptr<Alive> live = alive.lock();
                                           if (!live) return;
                                           if (ok) {
                                               live->owner->OnChosenPicture(path);
                                           } else {
                                               live->owner->OnNoPicture(stateBefore, pathBefore, std::string());
                                           }
                                       });
                                   });
    return callbackId;
}

void AvatarLoader::OnChosenPicture(const std::string& path)
{
    std::uint32_t own = 0;
    if (!OwnAccountId(own)) return;
    const int accountId = static_cast<int>(own);
    auto bytes = Engine::FileUtils::GetInstance().ReadBytes(path);
    if (!bytes) {
        OnLoaded(accountId, false, AVATAR_CUSTOMER, std::string());
        return;
    }
    const std::string saved = SaveImageToFile(accountId, bytes->data(), static_cast<int>(bytes->size()), true);
    // A picture that failed the check is not sent to the server.
    if (!saved.empty()) UploadImage(bytes->data(), static_cast<int>(bytes->size()));
    OnLoaded(accountId, !saved.empty(), AVATAR_CUSTOMER, saved);
}

// Ends a pick without a picture. If the record was ready before, the waiting callbacks hear true
// with the earlier path, and OnLoaded marks the record ready again with a new time; from any other
// state they hear a failure.
void AvatarLoader::OnNoPicture(int stateBefore, const std::string& pathBefore, const std::string& reported)
{
    std::uint32_t own = 0;
    if (!OwnAccountId(own)) return;
    const int accountId = static_cast<int>(own);
    if (stateBefore == AVATAR_READY) {
        OnLoaded(accountId, true, AVATAR_CUSTOMER, pathBefore);
    } else {
        OnLoaded(accountId, false, AVATAR_CUSTOMER, reported);
    }
}

void AvatarLoader::UploadAvatarImg(const std::string& path)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    std::uint32_t own = 0;
    if (!OwnAccountId(own)) return;
    auto bytes = Engine::FileUtils::GetInstance().ReadBytes(path);
    if (!bytes) return;
    // The two uses have different conditions: the stored copy must have the exact side, while the
    // upload below needs only bytes that decode as an image. Neither changes the record or calls a
    // waiting callback.
    SaveImageToFile(static_cast<int>(own), bytes->data(), static_cast<int>(bytes->size()), true);
    Engine::Image image;
    if (!image.InitWithImageData(bytes->data(), bytes->size())) return;
    UploadImage(bytes->data(), static_cast<int>(bytes->size()));
}

bool AvatarLoader::SaveAvatarImageFromLocalPath(int accountId, const std::string& path)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    auto bytes = Engine::FileUtils::GetInstance().ReadBytes(path);
    if (!bytes) return false;
    return !SaveImageToFile(accountId, bytes->data(), static_cast<int>(bytes->size()), true).empty();
}

void AvatarLoader::UploadImage(const unsigned char* bytes, int size)
{
    // Keeps its own copy, since the caller's bytes may be gone when the login code arrives. A
    // second upload before that replaces the first, so only the latest picture is sent.
    m_uploadBytes.assign(bytes, bytes + (size > 0 ? size : 0));
    Session session = TheSession();
    std::weak_ptr<Alive> alive = m_alive;
    if (session.queryLoginCode) {
        session.queryLoginCode([alive](const std::string& lc) {
            if (std::shared_ptr<Alive> live = alive.lock()) live->owner->DoUploadImage(lc);
        });
    }
    m_uploadPending = true;
}

void AvatarLoader::DoUploadImage(const std::string& lc)
{
    // Lets one code send one picture. After two quick uploads two codes may arrive; the first
    // sends the latest bytes and the second finds nothing pending.
    if (!m_uploadPending) return;
    m_uploadPending = false;
    if (m_uploadBytes.empty()) return;
    Session session = TheSession();
    std::uint32_t own = 0;
    std::string userName;
    if (!session.ownAccount || !session.ownAccount(own, userName)) return;
    std::shared_ptr<ResourceManager> queue = FindComp<ResourceManager>(COMP_ID_RESOURCE_MANAGER);
    if (!queue) return;
    HttpReqElement element;
    element.m_url = Setting(SettingXML::TAG_UPLOAD_AVATAR);
    element.m_type = 1;
    // Must come before the headers, whose content length is taken from the finished body. The
    // account and name are those of the session at this moment, to match the fresh login code.
    element.m_postBody = UploadForm(own, userName, lc, m_uploadBytes);
    element.m_headers = {"Content-Type: application/x-www-form-urlencoded",
                         "Content-Length: " + std::to_string(element.m_postBody.size())};
    element.m_isRawBody = true;
    element.m_loadAmount = kUploadSends;
    element.m_priority = kRequestPriority;
    element.m_netBlockTimeout = kRequestTimeoutMs;
    element.m_isLogToGA = false;
    std::weak_ptr<Alive> alive = m_alive;
    element.m_callback = [alive](std::shared_ptr<Engine::HttpResponse> response) {
        std::shared_ptr<Alive> live = alive.lock();
        if (!live || !response || !response->IsSucceed()) return;
        // The id is asked for again because the session may have changed since the upload was
        // queued. A failed upload changes nothing here.
        std::uint32_t id = 0;
        if (live->owner->OwnAccountId(id)) live->owner->UpdateRecordTime(static_cast<int>(id), true);
    };
    queue->LoadHttpRequest(element);
    // Not removed by the reply: a stop also stops an upload still queued.
    m_requestsInQueue.push_back(element.m_url);
    m_uploadBytes.clear();
}

void AvatarLoader::OnBaseConnected()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    std::uint32_t own = 0;
    if (!OwnAccountId(own)) return;
    // Set before the file check below, because OwnPicturePath is built from it.
    m_ownAccountId = static_cast<int>(own);
    if (Engine::FileUtils::GetInstance().IsFileExist(OwnPicturePath())) return;
    std::string path;
    try {
        // The remainder plus one gives a number from 1 to DEFAULT_PICTURE_COUNT, the same for an
        // account each time. With a count of 10, account 12345 would get picture 6.
        path = Nodrik::Sprintf(Setting(SettingXML::TAG_AVATAR_IMG_DEFAULT_FILE_PATH), own % DEFAULT_PICTURE_COUNT + 1);
    } catch (const std::exception& error) {
        // A bad template must not break the other components' connect notice.
        Nodrik::Trace::WriteWarning(
            (std::string("AvatarLoader: bad default picture template: ") + error.what()).c_str());
        return;
    }
    // Stores a rounded copy under the own id, which gives the failed-reply fallback and the upload
    // after a 404 something to use. No record is made, so this copy alone does not stop a request
    // to the server.
    SaveAvatarImageFromLocalPath(m_ownAccountId, path);
}

std::shared_ptr<AvatarLoader> AvatarLoader::GetCompForLua()
{
    return FindComp<AvatarLoader>(COMP_ID_AVATAR);
}

void AvatarLoader::RegisterLua()
{
    lua_State* L = LuaEngineState();
    if (!L) return;
    // The quoted names are what scripts call, including the spelling of LoadCostomerAvatar, so
    // they can be changed only together with the scripts.
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Tovera")
        .AddFunction("GetAvatarLoader", &AvatarLoader::GetCompForLua)
        .BeginClass<AvatarLoader>("AvatarLoader")
        .AddFunction("LoadAvatar", &AvatarLoader::LoadAvatarFromLua)
        .AddFunction("LoadFBAvatar", &AvatarLoader::LoadFBAvatarFromLua)
        .AddFunction("LoadCostomerAvatar", &AvatarLoader::LoadCostomerAvatarFromLua)
        .AddFunction("CancelLoadAvatar", &AvatarLoader::CancelLoadAvatar)
        .AddFunction("UploadAvatarImg", &AvatarLoader::UploadAvatarImg)
        .AddFunction("SaveAvatarImageFromLocalPath", &AvatarLoader::SaveAvatarImageFromLocalPath)
        .EndClass()
        .EndNamespace();
}

} // namespace Tovera
