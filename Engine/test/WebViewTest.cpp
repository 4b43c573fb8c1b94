/*
 * Drives a WebView without a browser: loads are requested, the Director is stepped by one frame,
 * and the callbacks that arrived are compared. The fixture writes each callback into one list as a
 * word and the URL, so kind and order are checked together. Director and FileUtils are singletons,
 * so both are reset when a test ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Director.h"
#include "Engine/FileUtils.h"
#include "Engine/ReleasePool.h"
#include "Engine/Scene.h"
#include "Engine/WebView.h"
#include "TestSupport/TempFolder.h"

using Engine::WebView;

namespace {

class WebViewTest : public ::testing::Test {
protected:
    WebViewTest()
    {
        director.Reset();
        folder.Write("pages/index.html", "<html></html>");
        Engine::FileUtils::GetInstance().SetResourceRoot(folder.Path());
        view = WebView::Create();
        // Create leaves the only reference to the release pool. This one keeps the view alive
        // until the fixture's destructor gives it back.
        view->Retain();
        view->SetOnDidFinishLoading([this](WebView*, const std::string& url) { events.push_back("finish " + url); });
        view->SetOnDidFailLoading([this](WebView*, const std::string& url) { events.push_back("fail " + url); });
        view->SetOnJSCallback([this](WebView*, const std::string& url) { events.push_back("js " + url); });
    }
    ~WebViewTest() override
    {
        view->Release();
        director.Reset();
        Engine::FileUtils::GetInstance().Reset();
    }

    void Frame() { director.StepFrame(1.0f / 60); }

    Engine::Director& director = Engine::Director::GetInstance();
    TestSupport::TempFolder folder;
    WebView* view = nullptr;
    std::vector<std::string> events;
};

TEST_F(WebViewTest, LoadsFinishOnTheNextFrameAndKeepHistory)
{
    view->LoadURL("https://a.example/", false);
    EXPECT_TRUE(events.empty());
    Frame();
    // The second argument appears in the call log as the word "clean" after the URL, which the
    // last check of this test looks for.
    view->LoadURL("https://b.example/", true);
    Frame();
    EXPECT_EQ(events, (std::vector<std::string>{"finish https://a.example/", "finish https://b.example/"}));
    EXPECT_TRUE(view->CanGoBack());
    EXPECT_FALSE(view->CanGoForward());
    // Going back is a load too, so the current URL is looked at after the next frame.
    view->GoBack();
    Frame();
    EXPECT_EQ(view->GetCurrentURL(), "https://a.example/");
    EXPECT_TRUE(view->CanGoForward());
    // A new page drops the forward history.
    view->LoadURL("https://c.example/", false);
    Frame();
    EXPECT_FALSE(view->CanGoForward());
    EXPECT_EQ(view->GetCalls()[1], "LoadURL https://b.example/ clean");
}

TEST_F(WebViewTest, ShouldStartDecidesAndTheSchemeGoesToTheCallback)
{
    std::vector<std::string> asked;
    // A URL refused here is dropped without a trace: neither a finish nor a fail event follows.
    view->SetOnShouldStartLoading([&](WebView*, const std::string& url) {
        asked.push_back(url);
        return url.find("blocked") == std::string::npos;
    });
    view->SetJavascriptInterfaceScheme("game");
    view->LoadURL("https://blocked.example/", false);
    // Matches the scheme set above, so it goes to the JS callback and the should-start question is
    // not asked.
    view->SimulatePageNavigation("game://close?x=1");
    view->SimulatePageNavigation("https://fine.example/");
    Frame();
    EXPECT_EQ(asked, (std::vector<std::string>{"https://blocked.example/", "https://fine.example/"}));
    EXPECT_EQ(events, (std::vector<std::string>{"js game://close?x=1", "finish https://fine.example/"}));
}

TEST_F(WebViewTest, FilesStopsAndNewerLoads)
{
    // The name is looked up under the resource root. A file that is found is reported with its
    // full path, a missing one under the name that was given.
    view->LoadFile("pages/index.html");
    Frame();
    view->LoadFile("pages/missing.html");
    Frame();
    // Stops the test if an event is missing, because the next lines index into the list.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "finish file://" + folder.Path() + "pages/index.html");
    EXPECT_EQ(events[1], "fail file://pages/missing.html");

    events.clear();
    // Three loads within one frame end in a single event. The first is stopped and the second is
    // replaced by the third, and neither reports a failure.
    view->LoadURL("https://stopped.example/", false);
    view->StopLoading();
    view->LoadURL("https://old.example/", false);
    view->LoadURL("https://new.example/", false);
    Frame();
    EXPECT_EQ(events, (std::vector<std::string>{"finish https://new.example/"}));
}

TEST_F(WebViewTest, AViewGoneBeforeItsFrameHearsNothing)
{
    WebView* passing = WebView::Create();
    bool called = false;
    passing->SetOnDidFinishLoading([&](WebView*, const std::string&) { called = true; });
    // Leaves a load waiting for the next frame, so the view is destroyed while its finish event is
    // still due.
    passing->LoadURL("https://a.example/", false);
    Engine::ReleasePool::GetInstance().Clear(); // its only reference goes
    Frame();
    EXPECT_FALSE(called);
}

TEST_F(WebViewTest, SitsInTheSceneGraphLikeAnyNode)
{
    Engine::Scene* scene = Engine::Scene::Create();
    director.RunWithScene(scene);
    // The frame makes the scene the running one, so the view added next is running at once.
    Frame();
    scene->AddChild(view);
    EXPECT_EQ(view->GetParent(), scene);
    EXPECT_TRUE(view->IsRunning());
    view->SetVisible(false);
    view->SetPosition(10, 20);
    view->SetContentSize(300, 200);
    EXPECT_FALSE(view->IsVisible());
    EXPECT_EQ(view->GetPositionY(), 20.0f);
    EXPECT_EQ(view->GetContentWidth(), 300.0f);
    // The scene lets go of its reference here; the fixture's own keeps the view valid for the
    // check below.
    view->RemoveFromParent();
    EXPECT_EQ(view->GetParent(), nullptr);
}

} // namespace
