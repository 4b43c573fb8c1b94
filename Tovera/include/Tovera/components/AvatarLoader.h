#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Engine/HttpRequest.h"
#include "LuaBind/LuaRef.h"
#include "Nodrik/ThreadChecker.h"
#include "Tovera/core/IComp.h"
#include "Tovera/core/ILuaBridge.h"
#include "Tovera/core/INetObserver.h"

namespace Tovera {

// Component 11: any player's round picture for the scripts, fetched from the
// picture server, cut to a 150 x 150 circle and kept in "avatar/<id>.png" of
// the writable folder; a stored picture is reused for the rest of the local
// calendar day (the times live in the "AvatarLoader" database).
//
//   local avatars = Tovera.GetAvatarLoader()
//   local id = avatars:LoadAvatar(12345, function(ok, type, path) ... end, 3)
//   -- 0: already answered ok, -1: already answered not ok, else a callback id
//   avatars:CancelLoadAvatar(id)
//
// It also picks, stores and uploads the player's own picture, and makes sure
// one exists when the session connects. Main thread only; the picker's
// answer comes on a Java thread and is posted to the task queue.
class AvatarLoader : public IComp, public ILuaBridge, public INetObserver {
public:
    enum AvatarType {
        AVATAR_ACCOUNT = 1,
        AVATAR_FACEBOOK = 2,
        AVATAR_CUSTOMER = 3,
    };
    enum AvatarState {
        AVATAR_NEW = 0,
        AVATAR_LOADING = 1,
        AVATAR_READY = 2,
        AVATAR_FAILED = 3,
    };

    struct AvatarInfo {
        int state = AVATAR_NEW;
        int type = 0;
        std::string path;
    };

    struct OnLoadedCallback {
        bool cancelled = false;
        std::function<void(bool ok, int type, const std::string& path)> call;
    };

    static const char* const DATABASE_NAME; // "AvatarLoader"
    static const char* const CREATE_SQL;
    static const char* const READ_ALL_SQL;
    static const char* const WRITE_ONE_SQL;
    static constexpr int PICTURE_SIDE = 150;
    static constexpr std::size_t MIN_BODY_BYTES = 101; // 100 bytes or fewer are no picture
    static constexpr int DEFAULT_PICTURE_COUNT = 15;

    // What the component needs of the session; the session component's
    // door until it is wired in, and the tests' stand-in.
    struct Session {
        // False when there is no session; else the own account id and the
        // user name the session connected with.
        std::function<bool(std::uint32_t& accountId, std::string& userName)> ownAccount;
        std::function<int()> loginType; // 1: logged in through Facebook
        // Asks for a fresh login code; the answer comes later on the main
        // thread, or never when there is no session.
        std::function<void(std::function<void(const std::string& lc)>)> queryLoginCode;
    };
    // Empty members fall back to "no session".
    static void SetSessionForTest(Session session);
    // Seconds since 1970-01-01 00:00 UTC; null restores the system clock.
    static void SetClockForTest(std::function<std::int64_t()> clock);
    // The Facebook user id; null restores the Java bridge.
    static void SetFacebookIdForTest(std::function<std::string()> userId);

    AvatarLoader();
    ~AvatarLoader() override;
    AvatarLoader(const AvatarLoader&) = delete;
    AvatarLoader& operator=(const AvatarLoader&) = delete;

    bool IsReadyToStart() override;
    void OnStart() override;
    void OnEntry() override {}
    // A stopped loader may be started again on another thread.
    void OnStop() override;
    void RegisterLua() override;
    void OnBaseConnected() override;
    void OnBaseDisconnected(int reason) override { (void)reason; }

    int LoadAvatarFromLua(int accountId, LuaBind::LuaRef callback, int sendCount);
    int LoadFBAvatarFromLua(LuaBind::LuaRef callback);
    int LoadCostomerAvatarFromLua(LuaBind::LuaRef callback);
    void CancelLoadAvatar(int callbackId);
    void UploadAvatarImg(const std::string& path);
    bool SaveAvatarImageFromLocalPath(int accountId, const std::string& path);

    // The file name of an account's picture: the id as the server spells it
    // (unsigned decimal) and ".png".
    static std::string PictureFileName(int accountId);
    // The picture address from the settings templates; "" when the template
    // does not take one integer. Throws nothing.
    static std::string AvatarUrl(const std::string& base, const std::string& modulus, int accountId, std::int64_t now);
    // "accountId=..&account=..&lc=..&image=<hex>", values made safe for a form.
    static std::string UploadForm(std::uint32_t accountId, const std::string& account, const std::string& lc,
                                  const std::vector<std::uint8_t>& bytes);
    // Whether two times fall on the same local calendar day.
    static bool IsSameLocalDay(std::int64_t a, std::int64_t b);

    const std::string& GetPictureFolder() const { return m_folder; }
    const std::map<int, AvatarInfo>& GetRecords() const { return m_records; }
    const std::map<int, std::int64_t>& GetStoreTimes() const { return m_storeTimes; }
    const std::deque<std::string>& GetRequestsInQueue() const { return m_requestsInQueue; }
    bool IsUploadPending() const { return m_uploadPending; }

    // Tovera.GetAvatarLoader(): component 11, or nil.
    static std::shared_ptr<AvatarLoader> GetCompForLua();

private:
    typedef std::function<void(bool ok, int type, const std::string& path)> Answer;

    int AddLoadAvatar(int accountId, Answer answer);
    int StartLoadAvatar(int accountId, AvatarInfo* info, Answer answer, int sendCount);
    int StartLoadFbAvatar(int accountId, AvatarInfo* info, Answer answer);
    int StartLoadCustomerAvatar(int accountId, AvatarInfo* info, Answer answer);
    void OnLoaded(int accountId, bool ok, AvatarType type, const std::string& path);
    void UpdateRecordTime(int accountId, bool writeDb);
    std::string SaveImageToFile(int accountId, const unsigned char* bytes, int size, bool round);
    std::string ExtractImage(int accountId, const std::vector<char>* data);
    void UploadImage(const unsigned char* bytes, int size);
    void DoUploadImage(const std::string& lc);

    void OnAvatarReply(int accountId, const std::shared_ptr<Engine::HttpResponse>& response);
    void OnFbAvatarReply(int accountId, const std::shared_ptr<Engine::HttpResponse>& response);
    void OnChosenPicture(const std::string& path);
    void OnNoPicture(int stateBefore, const std::string& pathBefore, const std::string& reported);
    bool OwnAccountId(std::uint32_t& accountId) const;
    std::string OwnPicturePath() const;
    void ForgetRequest(const std::string& url);
    typedef void (AvatarLoader::*ReplyHandler)(int accountId, const std::shared_ptr<Engine::HttpResponse>&);
    bool Queue(const std::string& url, int sendCount, int accountId, ReplyHandler handler);
    static Answer LuaAnswer(const LuaBind::LuaRef& callback);

    struct Alive;

    Nodrik::ThreadChecker m_threadChecker;
    std::string m_folder;
    std::map<int, AvatarInfo> m_records;
    std::map<int, OnLoadedCallback> m_callbacks;
    std::map<int, std::set<int>> m_callbacksPerAccount;
    int m_callbackCounter = 0;
    std::vector<std::uint8_t> m_uploadBytes;
    bool m_uploadPending = false;
    int m_ownAccountId = 0;
    std::deque<std::string> m_requestsInQueue;
    std::map<int, std::int64_t> m_storeTimes;
    std::shared_ptr<Alive> m_alive;
};

int HandleRecord(void* context, int columnCount, char** values, char** names);

} // namespace Tovera
