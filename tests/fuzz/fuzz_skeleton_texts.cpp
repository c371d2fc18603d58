// Reads arbitrary bytes as skeleton texts (the first byte picks how): an atlas alone, a
// skeleton JSON over a fixed atlas, or an atlas and a JSON split at the first zero byte.
// Whatever reads is posed in its setup pose and through every animation, with mixes and
// events, and its bounding boxes and clipping polygons used: nothing may crash, leak, hang or
// read past its data.
#include "Files/Animation/Skel_Atlas.h"
#include "Files/Animation/Skel_Bounds.h"
#include "Files/Animation/Skel_Clipping.h"
#include "Files/Animation/Skel_Json.h"
#include "Files/Animation/Skel_Skeleton.h"
#include "Files/Animation/Skel_State.h"
#include "Files/Animation/Skel_Types.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {
const char kFuzzSkeleton_Atlas[] =
    "atlas 1\npage p.png 64 64\nregion body 0 0 12 24\nregion arm 16 0 16 6\nregion flag 16 8 16 16\n"
    "region hat 36 0 12 8\nregion hat_red 36 8 12 8\nregion plate 0 32 32 32\nregion a 0 0 8 8\n"
    "region b 8 8 8 8\nregion c 16 16 8 8\n";

void FuzzSkeleton_Listener(CSkelAnimationState*, int32_t, TSkelTrackEntry*, const TSkelEvent*) {}

void FuzzSkeleton_Use(CSkelData& data)
{
    CSkeleton skeleton(data);
    skeleton.SetSkin(data.DefaultSkin());
    skeleton.SetSlotsToSetupPose();
    skeleton.m_x = 10;
    skeleton.m_y = 20;
    Skel_SetYDown(true);
    skeleton.UpdateWorldTransform();
    CSkelBounds bounds;
    bounds.Update(skeleton);
    bounds.ContainsPoint(10, 10);
    bounds.IntersectsSegment(0, 0, 30, 30);
    CSkelAnimationStateData mixes(data);
    CSkelAnimationState state(mixes);
    state.m_listener = FuzzSkeleton_Listener;
    const TSkelAnimation* previous = nullptr;
    for (const auto& animation : data.m_animations) {
        if (previous) mixes.SetMix(previous, animation.get(), 0.2f);
        state.SetAnimation(0, animation.get(), true);
        state.SetAnimation(1, previous ? previous : animation.get(), false);
        for (float step : {0.0f, 0.1f, 0.35f, 1.5f, -0.4f}) {
            state.Update(step);
            state.Apply(skeleton);
            skeleton.UpdateWorldTransform();
            bounds.Update(skeleton);
        }
        previous = animation.get();
    }
    // Every clipping polygon clips a triangle.
    CSkelClipper clipper;
    for (const CSkelSlot& slot : skeleton.m_slots)
        if (slot.m_attachment && slot.m_attachment->m_kind == ESkelAttachment::Clipping) {
            clipper.ClipStart(skeleton, slot,
                              static_cast<const CSkelClippingAttachment&>(*slot.m_attachment));
            const float xy[] = {0, 0, 40, 5, 5, 40}, uv[] = {0, 0, 1, 0, 0, 1};
            const uint16_t tri[] = {0, 1, 2};
            clipper.ClipTriangles(xy, uv, tri, 3);
            clipper.ClipEnd();
        }
    for (const auto& skin : data.m_skins) {
        skeleton.SetSkin(skin.get());
        skeleton.SetSlotsToSetupPose();
        skeleton.UpdateWorldTransform();
        bounds.Update(skeleton);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    std::string atlasText = kFuzzSkeleton_Atlas, jsonText;
    switch (data[0] % 3) {
        case 0:
            atlasText.assign(text, length);
            break;
        case 1:
            jsonText.assign(text, length);
            break;
        default: {
            const void* zero = std::memchr(text, 0, length);
            const size_t split = zero ? size_t(static_cast<const char*>(zero) - text) : length;
            atlasText.assign(text, split);
            if (split < length) jsonText.assign(text + split + 1, length - split - 1);
            break;
        }
    }
    std::string why;
    const std::unique_ptr<CSkelAtlas> atlas =
        CSkelAtlas::Read(atlasText.data(), atlasText.size(), "", nullptr, why);
    if (!atlas || jsonText.empty()) return 0;
    CSkelJsonReader reader(atlas.get());
    const std::unique_ptr<CSkelData> skeleton = reader.Read(jsonText.data(), jsonText.size());
    if (skeleton) FuzzSkeleton_Use(*skeleton);
    return 0;
}
