#pragma once

#include "Files/Animation/Skel_Types.h"

#include <cstdint>
#include <string>
#include <vector>

// A posed copy of skeleton data: bones with their local pose and world matrix, slots with
// colours and attachments, a draw order and a skin. Main thread only.

// The output switch every posing and drawing entry point sets first: on (the engine's way),
// room coordinates come out as the data gives them (y down); off, y is mirrored (y up).
void Skel_SetYDown(bool on);
bool Skel_YDown();

class CSkelBone
{
public:
    void SetToSetupPose();
    // From the parent's world matrix (or the skeleton's placement for the root).
    void UpdateWorldTransform(const CSkeleton& skeleton);
    // The world angle of the bone's x and y axes in degrees, and the lengths of the axes.
    float WorldAngleX() const;
    float WorldAngleY() const;
    float WorldScaleX() const;
    float WorldScaleY() const;

    TSkelBoneData* m_data = nullptr;  // shared by every skeleton of the data
    CSkelBone* m_parent = nullptr;
    float m_x = 0, m_y = 0, m_rotation = 0, m_scaleX = 1, m_scaleY = 1;
    float m_appliedRotation = 0;  // the rotation the last world transform used
    // World matrix: a point (px, py) of the bone is at (a px + b py + worldX, c px + d py + worldY).
    float m_a = 1, m_b = 0, m_c = 0, m_d = 1, m_worldX = 0, m_worldY = 0;
};

class CSkelSlot
{
public:
    void SetToSetupPose(const CSkeleton& skeleton);

    const TSkelSlotData* m_data = nullptr;
    CSkelBone* m_bone = nullptr;
    TSkelColour m_colour;
    bool m_hasDark = false;
    TSkelColour m_dark{0, 0, 0, 1};
    const CSkelAttachment* m_attachment = nullptr;  // owned by a skin or by the caller
};

class CSkeleton
{
public:
    // data must outlive the skeleton; its bone data may be changed while the skeleton lives.
    explicit CSkeleton(CSkelData& data);
    CSkeleton(const CSkeleton&) = delete;
    CSkeleton& operator=(const CSkeleton&) = delete;

    void SetBonesToSetupPose();
    // Colours and attachments of the setup pose, and the setup draw order.
    void SetSlotsToSetupPose();
    // The skin (null: none); attachments stay as they are until the slots go to the setup pose.
    void SetSkin(const TSkelSkin* skin);
    bool SetSkinByName(const std::string& name);
    void UpdateWorldTransform();

    CSkelBone* FindBone(const std::string& name);
    CSkelSlot* FindSlot(const std::string& name);
    int32_t FindSlotIndex(const std::string& name) const;
    // The current skin's attachment of that name for the slot, else the default skin's.
    const CSkelAttachment* GetAttachment(int32_t slot, const std::string& name) const;
    CSkelBone* Root() { return m_bones.empty() ? nullptr : &m_bones.front(); }
    const CSkelBone* Root() const { return m_bones.empty() ? nullptr : &m_bones.front(); }

    CSkelData& m_data;
    std::vector<CSkelBone> m_bones;
    std::vector<CSkelSlot> m_slots;
    std::vector<CSkelSlot*> m_drawOrder;  // back to front
    const TSkelSkin* m_skin = nullptr;
    TSkelColour m_colour;
    float m_x = 0, m_y = 0;
    float m_scaleX = 1, m_scaleY = 1;  // signs of these mirror the whole skeleton
};
