#include "Engine/Node.h"
#include "Engine/ReleasePool.h"
#include "Engine/Scene.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

struct NodeTest : ::testing::Test {
    ~NodeTest() override { ReleasePool::GetInstance().Clear(); }
};

TEST_F(NodeTest, EnterAndExitReachTheWholeTreeAndLateChildrenEnterAtOnce)
{
    Scene* scene = Scene::Create();
    Node* child = Node::Create();
    Node* grandChild = Node::Create();
    scene->AddChild(child);
    child->AddChild(grandChild);

    scene->OnEnter();
    EXPECT_TRUE(scene->IsRunning());
    EXPECT_TRUE(grandChild->IsRunning());

    Node* late = Node::Create();
    child->AddChild(late);
    EXPECT_TRUE(late->IsRunning());

    child->RemoveChild(late);
    EXPECT_FALSE(late->IsRunning()) << "a removed child leaves the stage";

    scene->OnExit();
    EXPECT_FALSE(child->IsRunning());
    EXPECT_FALSE(grandChild->IsRunning());
}

TEST_F(NodeTest, ParentHoldsItsChildrenAndMovingAChildKeepsItAlive)
{
    Node* first = Node::Create();
    Node* second = Node::Create();
    Node* child = Node::Create();
    first->AddChild(child);
    first->Retain();
    second->Retain();
    ReleasePool::GetInstance().Clear(); // the child now lives by its parent only
    ASSERT_EQ(1u, child->GetReferenceCount());

    second->AddChild(child);
    EXPECT_EQ(second, child->GetParent());
    EXPECT_EQ(0u, first->GetChildrenCount());
    EXPECT_EQ(1u, child->GetReferenceCount());

    first->Release();
    second->Release();
}

TEST_F(NodeTest, SceneWithPhysicsSaysSo)
{
    EXPECT_TRUE(Scene::CreateWithPhysics()->HasPhysicsWorld());
    EXPECT_FALSE(Scene::Create()->HasPhysicsWorld());
}

} // namespace
