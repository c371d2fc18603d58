/*
 * Checks how an instance takes settings from its object, its sprite and another instance, and how
 * it moves between the objects' lists of instances. The fixture builds two sprites and two objects
 * before each test: object 0 is given only a sprite of 4 frames, object 1 is solid, invisible and
 * persistent, with a depth, a mask and a sprite of 2 frames. The instances are locals of the
 * tests, gone before TearDown frees the objects and then the sprites.
 */
#include "Files/Object/Instance_Class.h"

#include "Files/Code/Code_Variable.h"
#include "Files/Object/Object_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

namespace {
class InstanceClass : public ::testing::Test
{
protected:
    InstanceClass() : m_world(false) {}
    void SetUp() override
    {
        m_four = Sprite_AddEmpty();
        Sprite_Data(m_four)->m_numFrames = 4;
        m_two = Sprite_AddEmpty();
        Sprite_Data(m_two)->m_numFrames = 2;
        CObject* plain = Object_Add("plain", -1);
        plain->m_sprite = m_four;
        CObject* wall = Object_Add("wall", -1);
        wall->m_solid = true;
        wall->m_visible = false;
        wall->m_persistent = true;
        wall->m_depth = 7;
        wall->m_mask = m_two;
        wall->m_sprite = m_two;
        Object_LinkAll();
    }
    void TearDown() override
    {
        Object_FreeAll();
        Sprite_Free();
    }
    CObjectWorld m_world;
    int m_four = -1, m_two = -1;
};
}  // namespace

TEST_F(InstanceClass, ConstructionTakesTheObjectsSettings)
{
    CInstance i(3.0f, 4.0f, 100001, 1, true);
    EXPECT_EQ(i.m_object, Object_Find(1));
    EXPECT_EQ(Object_Find(1)->m_instances.ToVector(), (std::vector<CInstance*>{&i}));
    // The wall is solid, persistent and not visible, so masking with all three flags shows that
    // the visible one is clear too.
    EXPECT_EQ(i.m_instanceFlags & (kInstanceFlagSolid | kInstanceFlagVisible | kInstanceFlagPersistent),
              kInstanceFlagSolid | kInstanceFlagPersistent);
    EXPECT_TRUE(i.m_instanceFlags & kInstanceFlagUntransformed);
    EXPECT_EQ(i.m_depth, 7.0f);
    EXPECT_EQ(i.m_maskIndex, m_two);
    EXPECT_EQ(i.m_spriteIndex, m_two);
    EXPECT_EQ(i.m_xstart, 3.0f);
    EXPECT_EQ(i.m_yprevious, 4.0f);
    EXPECT_EQ(i.m_gravityDirection, 270.0f);
    EXPECT_EQ(i.GetAlarm(11), -1);
    EXPECT_EQ(i.GetAlarm(12), -1);
    EXPECT_EQ(i.PathStateIfAny(), nullptr);

    CInstance none(0, 0, 100002, -1, false);
    EXPECT_EQ(none.m_objectIndex, 0);  // -1 is taken as object 0
    EXPECT_EQ(none.m_spriteIndex, m_four);
}

TEST_F(InstanceClass, ASpriteWithFewerFramesOrNoneResetsTheImageIndex)
{
    CInstance i(0, 0, 100001, 0, false);
    struct Row
    {
        const char* name;
        int sprite;
        float index, want;
    };
    for (const Row& r : {Row{"in range", m_two, 1.5f, 1.5f},
                         {"past the end", m_two, 3.0f, 0.0f},
                         {"no such sprite", 99, 0.5f, 0.0f}}) {
        SCOPED_TRACE(r.name);
        // Each row starts from the sprite of 4 frames, and m_imageIndex is written after that, so
        // only the second change can reset it. Image 3.0 lies past a sprite of 2 frames and
        // becomes 0, while 1.5 stays.
        i.SetSpriteIndex(m_four);
        i.m_imageIndex = r.index;
        i.SetSpriteIndex(r.sprite);
        EXPECT_EQ(i.m_imageIndex, r.want);
        EXPECT_EQ(i.GetImageNumber(), r.sprite == m_two ? 2 : 0);
    }
}

TEST_F(InstanceClass, TheUntransformedFlagFollowsScaleAngleBlendAndAlpha)
{
    CInstance i(0, 0, 100001, 0, false);
    i.SetImageYScale(2);
    i.SetImageXScale(3);
    EXPECT_FALSE(i.m_instanceFlags & kInstanceFlagUntransformed);
    i.SetImageXScale(1);
    i.SetImageYScale(1);
    // The flag comes back once both scales are 1 again, so it tells the present values and not
    // whether one was ever changed.
    EXPECT_TRUE(i.m_instanceFlags & kInstanceFlagUntransformed);
    i.SetImageAlpha(0.5f);
    EXPECT_FALSE(i.m_instanceFlags & kInstanceFlagUntransformed);
}

TEST_F(InstanceClass, ASecondObjectChangeKeepsTheFirstPreviousObject)
{
    CInstance i(0, 0, 100001, 0, true);
    i.ChangeObject(1);
    i.ChangeObject(0);
    // After going from 0 to 1 and back, the remembered object is still the one from before the
    // first change. ApplyObjectChange clears it and leaves the instance only in the list of its
    // last object.
    EXPECT_EQ(i.m_previousObject, Object_Find(0));
    EXPECT_EQ(i.m_objectIndex, 0);
    i.ChangeObject(1);
    i.ApplyObjectChange();
    EXPECT_EQ(i.m_previousObject, nullptr);
    EXPECT_TRUE(Object_Find(0)->m_instances.empty());
    EXPECT_EQ(Object_Find(1)->m_instances.ToVector(), (std::vector<CInstance*>{&i}));
    EXPECT_TRUE(i.m_instanceFlags & kInstanceFlagSolid);
}

TEST_F(InstanceClass, CopyTakesFieldsVariablesAndPathState)
{
    CInstance source(5, 6, 100001, 1, true);
    source.SetAlarm(3, 9);
    source.SetPathSpeed(2);
    source.PathState().pathPosition = 1.5f;  // out of range: the copy clamps it
    Variable_SetValue_Direct(&source, 100000, kArrayNoIndex, Test_Real(4).Get());
    CInstance copy(0, 0, 100002, 0, true);
    copy.CopyFrom(source, true);
    // The copy takes over the id too, and it leaves object 0's list for object 1's, where both
    // instances then stand under the same id.
    EXPECT_EQ(copy.m_id, 100001);
    EXPECT_EQ(copy.m_x, 5.0f);
    EXPECT_EQ(copy.GetAlarm(3), 9);
    ASSERT_NE(copy.PathStateIfAny(), nullptr);
    EXPECT_EQ(copy.PathStateIfAny()->pathSpeed, 2.0f);
    EXPECT_EQ(copy.PathStateIfAny()->pathPosition, 1.0f);
    CValueHolder out = Test_Real(0);
    ASSERT_TRUE(Variable_GetValue_Direct(&copy, 100000, kArrayNoIndex, out.Get()));
    EXPECT_EQ(out.Get()->m_real, 4.0);
    EXPECT_TRUE(Object_Find(0)->m_instances.empty());
    EXPECT_EQ(Object_Find(1)->m_instances.size(), 2u);
}
