#pragma once

namespace Tovera {

// A service of the application, owned by CompMgr and created by a CompFactory:
//
//   class MyComp : public IComp, public IProcess { ... };
//   Baal::GetInstance()->GetCompMgr()->AddComp(id);   // starts when ready
//
// The manager polls IsReadyToStart() once per frame until it answers true,
// then calls OnStart(); OnEntry() follows when the framework lets components
// enter; IsReadyToStop() is polled once per frame before OnStop(). All of
// these run on the main thread.
class IComp {
public:
    virtual ~IComp() = default;

    virtual bool IsReadyToStart() { return true; }
    virtual void OnStart() = 0;
    virtual void OnEntry() = 0;
    virtual bool IsReadyToStop() { return true; }
    virtual void OnStop() = 0;
    virtual void OnChangeSceneStart(int fromSceneId, int toSceneId)
    {
        (void)fromSceneId;
        (void)toSceneId;
    }
    virtual void OnChangeSceneComplete(int sceneId) { (void)sceneId; }

protected:
    IComp() = default;
    IComp(const IComp&) = default;
    IComp& operator=(const IComp&) = default;
};

} // namespace Tovera
