#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Engine/Application.h"
#include "Engine/Director.h"
#include "Engine/Scene.h"
#include "Engine/WebView.h"
#include "Tovera/components/WebComp.h"
#include "support/FrameworkRun.h"

using namespace TestSupport;
using Tovera::WebComp;

namespace {

typedef std::vector<std::string> Lines;

class WebCompTest : public ::testing::Test {
protected:
    WebCompTest() : run("local")
    {
        run.Start();
        run.Frames(3);
        web = WebComp::GetWebComp();
    }

    void ChangeScene(int scene)
    {
        ASSERT_TRUE(run.Lua("Tovera.GetCore():ChangeScene(" + std::to_string(scene) + ", {})"));
        run.Frames(12);
    }

    Engine::Scene* RunningScene() { return Engine::Director::GetInstance().GetRunningScene(); }
    Lines LuaLines() const { return run.log->With("lua "); }

    FrameworkRun run;
    std::shared_ptr<WebComp> web;
};

TEST_F(WebCompTest, TheDefaultViewWaitsHiddenUntilItIsCreatedInAScene)
{
    ASSERT_TRUE(web);
    EXPECT_EQ(web->GetH5WebKey(), "H5_WebGame");
    Engine::WebView* view = web->GetWebView("H5_WebGame");
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(web->IsVisible("H5_WebGame"));
    EXPECT_EQ(view->GetParent(), nullptr);

    ChangeScene(1);
    ASSERT_NE(RunningScene(), nullptr);
    EXPECT_FALSE(web->CreateWebView("H5_WebGame"));
    EXPECT_EQ(view->GetParent(), RunningScene());
    EXPECT_EQ(web->GetWebView("H5_WebGame"), view);

    EXPECT_TRUE(web->CreateWebView("side"));
    EXPECT_EQ(web->GetWebView("side")->GetParent(), RunningScene());
    EXPECT_FALSE(web->IsVisible("side"));
}

TEST_F(WebCompTest, UnknownKeysDoNothingAndRemovalAnswersOnce)
{
    ChangeScene(1);
    web->LoadURL("https://a.example/", false, "nobody");
    web->SetVisible(true, "nobody");
    EXPECT_FALSE(web->IsVisible("nobody"));
    EXPECT_EQ(web->GetWebView("nobody"), nullptr);
    EXPECT_FALSE(web->RemoveWebView("nobody"));

    ASSERT_TRUE(web->CreateWebView("side"));
    const std::size_t children = RunningScene()->GetChildrenCount();
    EXPECT_TRUE(web->RemoveWebView("side"));
    EXPECT_FALSE(web->RemoveWebView("side"));
    EXPECT_EQ(RunningScene()->GetChildrenCount(), children - 1);
}

TEST_F(WebCompTest, ResetKeepsTheVisibilityInANewView)
{
    ChangeScene(1);
    web->CreateWebView("side");
    web->SetVisible(true, "side");
    web->LoadURL("https://a.example/", false, "side");
    Engine::WebView* before = web->GetWebView("side");
    before->Retain(); // to look at it after the component let go
    web->Reset("side");
    Engine::WebView* after = web->GetWebView("side");
    EXPECT_NE(after, before);
    EXPECT_TRUE(web->IsVisible("side"));
    EXPECT_EQ(after->GetParent(), RunningScene());
    EXPECT_EQ(before->GetParent(), nullptr);
    run.Frame(); // the frame's release pool lets go of its creation reference
    EXPECT_EQ(before->GetReferenceCount(), 1u);
    before->Release();

    web->Reset("fresh"); // a new key: invisible
    EXPECT_FALSE(web->IsVisible("fresh"));
    EXPECT_EQ(web->GetWebView("fresh")->GetParent(), RunningScene());
}

TEST_F(WebCompTest, ViewsAreHiddenAfterEverySceneChangeAndGoAtStop)
{
    ChangeScene(1);
    web->CreateWebView("H5_WebGame");
    web->SetVisible(true, "H5_WebGame");
    ChangeScene(2);
    EXPECT_FALSE(web->IsVisible("H5_WebGame"));
    Engine::WebView* view = web->GetWebView("H5_WebGame");
    view->Retain();
    Engine::Scene* scene = RunningScene();
    run.Finalize();
    EXPECT_EQ(view->GetParent(), nullptr);
    EXPECT_EQ(view->GetReferenceCount(), 1u);
    EXPECT_EQ(scene->GetChildrenCount(), 0u);
    view->Release();
    EXPECT_EQ(web->GetWebView("H5_WebGame"), nullptr);
}

TEST_F(WebCompTest, PageEventsReachLuaFunctions)
{
    ChangeScene(1);
    ASSERT_TRUE(run.Lua(R"lua(
        local web = Tovera.GetWebComp()
        local key = web:GetH5WebKey()
        web:CreateWebView(key)
        web:SetJavascriptInterfaceScheme("orvantix", key)
        web:SetOnShouldStartLoading(function(url) TestLog("start? " .. url) return url ~= "https://no.example/" end, key)
        web:SetOnDidFinishLoading(function(url) TestLog("finished " .. url) end, key)
        web:SetOnDidFailLoading(function(url) TestLog("failed " .. url) end, key)
        web:SetOnJSCallback(function(url) TestLog("js " .. url) end, key)
        web:LoadURL("https://no.example/", false, key)
        web:LoadURL("https://yes.example/", true, key)
        web:LoadFile("web/missing.html", key)
        web:EvaluateJS("start()", key)
        web:SetPosition(10, 20, key)
        web:SetSize(300, 200, key)
    )lua"))
        << ::testing::PrintToString(run.TakeTrace());
    run.Frame();
    web->GetWebView("H5_WebGame")->SimulatePageNavigation("orvantix://close");
    EXPECT_EQ(LuaLines(), (Lines{"lua main", "lua start? https://no.example/", "lua start? https://yes.example/",
                                 "lua start? file://web/missing.html", "lua failed file://web/missing.html",
                                 "lua js orvantix://close"}));
    Engine::WebView* view = web->GetWebView("H5_WebGame");
    const Lines& calls = view->GetCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "LoadURL https://yes.example/ clean"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "EvaluateJS start()"), calls.end());
    EXPECT_EQ(view->GetPositionX(), 10.0f);
    EXPECT_EQ(view->GetContentHeight(), 200.0f);
}

TEST_F(WebCompTest, ANilShouldStartHandlerStopsEveryLoadAndScriptErrorsAreReported)
{
    ChangeScene(1);
    ASSERT_TRUE(run.Lua(R"lua(
        local web = Tovera.GetWebComp()
        web:CreateWebView("side")
        web:SetOnShouldStartLoading(nil, "side")
        web:SetOnDidFinishLoading(function(url) TestLog("finished " .. url) end, "side")
        web:LoadURL("https://a.example/", false, "side")
        web:CreateWebView("broken")
        web:SetOnShouldStartLoading(function(url) error("handler broke") end, "broken")
        web:LoadURL("https://b.example/", false, "broken")
    )lua"))
        << ::testing::PrintToString(run.TakeTrace());
    run.Frames(2);
    EXPECT_TRUE(run.log->With("lua finished").empty());
    EXPECT_EQ(web->GetWebView("side")->GetCalls().back(), "refused https://a.example/");
    EXPECT_EQ(web->GetWebView("broken")->GetCalls().back(), "refused https://b.example/");
    EXPECT_NE(::testing::PrintToString(run.TakeTrace()).find("handler broke"), std::string::npos);
}

TEST_F(WebCompTest, UnkeyedOperationsActOnTheDefaultView)
{
    ChangeScene(1);
    web->LoadHTMLString("<p>hi</p>", "https://base.example/");
    run.Frame();
    web->LoadData("abc", "text/plain", "utf-8", "https://data.example/");
    run.Frame();
    EXPECT_TRUE(web->CanGoBack());
    web->GoBack();
    run.Frame();
    EXPECT_EQ(web->GetWebView("H5_WebGame")->GetCurrentURL(), "https://base.example/");
    EXPECT_TRUE(web->CanGoForward());
    web->GoForward();
    run.Frame();
    EXPECT_EQ(web->GetWebView("H5_WebGame")->GetCurrentURL(), "https://data.example/");

    run.Finalize(); // no default view any more
    EXPECT_FALSE(web->CanGoBack());
    web->GoBack();
    web->LoadHTMLString("<p>hi</p>", "");
}

class HeadlessApp : public Engine::Application {
public:
    bool OnLaunchFinished() override { return true; }
    void OnEnterBackground() override {}
    void OnEnterForeground() override {}
};

TEST_F(WebCompTest, TheDevicesBrowserGetsTheAddress)
{
    web->OpenUrlByNativeWebBrowser("https://no-app.example/"); // no application: nothing
    HeadlessApp app;
    ASSERT_TRUE(run.Lua("Tovera.GetWebComp():OpenUrlByNativeWebBrowser('https://store.example/')"));
    EXPECT_EQ(app.GetLastOpenedURL(), "https://store.example/");
}

} // namespace
