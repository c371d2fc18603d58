// The animations of a skeleton file: timelines of keys per bone and slot, keyed events and
// draw orders.
#include "Files/Animation/Skel_JsonValues.h"

#include "Files/Animation/Skel_Types.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {
// Reads a list of keys into the timeline: each an object with "time" (seconds, 0 or more,
// never below the key before) and "curve" ("linear" or "stepped"); each calls value.
template <typename Value>
bool SkelJsonAnim_Keys(TSkelJsonContext& c, json_object* keys, CSkelTimeline& t, const std::string& where,
                       float& duration, Value value)
{
    // A null passed in also stops here, because json-c reports the type of a null pointer as
    // json_type_null. An empty list passes, adds nothing and returns true, and the callers then
    // drop the timeline.
    if (json_object_get_type(keys) != json_type_array) return c.Fail(where, "is not a list of keys");
    const size_t n = json_object_array_length(keys);
    for (size_t i = 0; i < n; ++i) {
        json_object* k = json_object_array_get_idx(keys, i);
        const std::string at = where + ", key " + std::to_string(i);
        // json-c hands back a JSON null in a list as a null pointer, so the pointer is tested
        // before its type.
        if (!k || json_object_get_type(k) != json_type_object) return c.Fail(at, "is not an object");
        float time = 0;
        std::string curve;
        if (!SkelJson_Float(c, k, "time", time, at) || !SkelJson_String(c, k, "curve", curve, false, at))
            return false;
        // Keeps m_times in rising order from 0. Equal times are allowed: 0, 0.5, 0.5 passes, while
        // 0, 0.5, 0.4 fails at key 2. The empty test must come first, since back() on an empty
        // vector is undefined.
        if (time < 0 || (!t.m_times.empty() && time < t.m_times.back()))
            return c.Fail(at, "'time' is below 0 or before the key before it");
        // A missing or empty curve passes and is stored like "linear", as not stepped.
        if (!curve.empty() && curve != "linear" && curve != "stepped")
            return c.Fail(at, "'curve' is neither linear nor stepped");
        // The time goes in before value runs, and the event reader relies on that when it takes
        // its time from m_times.back(). Each value callback must add exactly one entry to its own
        // lists, so that index i means the same key in all of them.
        t.m_times.push_back(time);
        t.m_stepped.push_back(curve == "stepped");
        // Keys can lengthen the animation but not shorten it: with a duration of 1, a last key at
        // 1.5 makes it 1.5, and with a duration of 2 it stays 2.
        duration = std::max(duration, time);
        if (!value(k, at)) return false;
    }
    return true;
}

// Builds up to three timelines for one bone, one for each kind of key list present. The bone index
// must already have been looked up. A failure part way leaves earlier timelines in anim, which the
// caller then discards with the whole animation.
bool SkelJsonAnim_Bone(TSkelJsonContext& c, TSkelAnimation& anim, int32_t bone, json_object* o,
                       const std::string& where)
{
    static const struct
    {
        const char* key;
        ESkelTimeline kind;
        // Value a key gets for a coordinate it leaves out: no turn, no shift, or a scale of 1. A
        // scale key with only "x": 2 therefore becomes (2, 1).
        float start;
    } kKinds[] = {{"rotate", ESkelTimeline::Rotate, 0},
                  {"translate", ESkelTimeline::Translate, 0},
                  {"scale", ESkelTimeline::Scale, 1}};
    // A bone whose value is JSON null fails here, although a null member read through SkelJson_Get
    // counts as absent.
    if (json_object_get_type(o) != json_type_object) return c.Fail(where, "is not an object");
    for (const auto& kind : kKinds) {
        json_object* keys = SkelJson_Get(o, kind.key);
        if (!keys) continue;
        auto t = std::make_unique<CSkelBoneTimeline>(kind.kind, bone);
        const bool ok = SkelJsonAnim_Keys(
            c, keys, *t, where + " " + kind.key, anim.duration, [&](json_object* k, const std::string& at) {
                float x = kind.start, y = kind.start;
                // A rotation stores its angle in m_x. Its m_y is still filled, so both lists keep
                // one entry per key.
                const char* first = kind.kind == ESkelTimeline::Rotate ? "angle" : "x";
                if (!SkelJson_Float(c, k, first, x, at) || !SkelJson_Float(c, k, "y", y, at)) return false;
                t->m_x.push_back(x);
                t->m_y.push_back(y);
                return true;
            });
        if (!ok) return false;
        // Ownership passes to the animation only when there is at least one key, so the timelines
        // stored here are never empty.
        if (!t->m_times.empty()) anim.timelines.push_back(std::move(t));
    }
    return true;
}

// Reads the two key lists a slot can have, attachment changes and colour changes, into separate
// timelines. The slot index must be a valid position in the data's slot list, because the colour
// part indexes with it directly.
bool SkelJsonAnim_Slot(TSkelJsonContext& c, TSkelAnimation& anim, int32_t slot, json_object* o,
                       const std::string& where)
{
    if (json_object_get_type(o) != json_type_object) return c.Fail(where, "is not an object");
    if (json_object* keys = SkelJson_Get(o, "attachment")) {
        auto t = std::make_unique<CSkelAttachmentTimeline>(slot);
        const bool ok = SkelJsonAnim_Keys(c, keys, *t, where + " attachment", anim.duration,
                                          [&](json_object* k, const std::string& at) {
                                              std::string name;
                                              // The name is optional and is not looked up in any
                                              // skin here, so a misspelt attachment does not fail
                                              // the read.
                                              if (!SkelJson_String(c, k, "name", name, false, at))
                                                  return false;
                                              t->m_names.push_back(name);
                                              // Marks keys with no name. A missing "name", a null
                                              // one and "" all end up the same, as an empty name
                                              // with this mark set.
                                              t->m_empty.push_back(name.empty());
                                              return true;
                                          });
        if (!ok) return false;
        if (!t->m_times.empty()) anim.timelines.push_back(std::move(t));
    }
    if (json_object* keys = SkelJson_Get(o, "color")) {
        auto t = std::make_unique<CSkelColourTimeline>(slot);
        // The slot's setup colours are the defaults for each key, which is why slots have to be
        // read before animations.
        const TSkelSlotData& data = c.data.m_slots[size_t(slot)];
        const bool ok = SkelJsonAnim_Keys(c, keys, *t, where + " color", anim.duration,
                                          [&](json_object* k, const std::string& at) {
                                              // Fresh copies for each key, so a colour left out
                                              // falls back to the setup pose and not to the
                                              // previous key. For example, red at key 0 followed
                                              // by a key without "color" gives the setup colour at
                                              // key 1.
                                              TSkelColour colour = data.colour, dark = data.dark;
                                              // "color" given as RRGGBB sets alpha to 1 and does
                                              // not keep the setup alpha. "dark" takes no alpha
                                              // digits, so the alpha of the dark colour stays as
                                              // the slot has it.
                                              if (!SkelJson_Colour(c, k, "color", true, colour, at) ||
                                                  !SkelJson_Colour(c, k, "dark", false, dark, at))
                                                  return false;
                                              t->m_colours.push_back(colour);
                                              t->m_darks.push_back(dark);
                                              return true;
                                          });
        if (!ok) return false;
        if (!t->m_times.empty()) anim.timelines.push_back(std::move(t));
    }
    return true;
}

// Reads the animation's events into a single timeline. Each key must name an event defined in the
// data; its int, float and string start from that definition and are replaced only where the key
// gives its own.
bool SkelJsonAnim_Events(TSkelJsonContext& c, TSkelAnimation& anim, json_object* keys,
                         const std::string& where)
{
    auto t = std::make_unique<CSkelEventTimeline>();
    const bool ok = SkelJsonAnim_Keys(c, keys, *t, where + " events", anim.duration,
                                      [&](json_object* k, const std::string& at) {
                                          std::string name;
                                          if (!SkelJson_String(c, k, "name", name, true, at)) return false;
                                          const TSkelEventData* data = c.data.FindEvent(name);
                                          if (!data)
                                              return c.Fail(at, "names no event " + SkelJson_Quote(name));
                                          TSkelEvent e;
                                          // Points at the definition owned by the skeleton data,
                                          // so the data must outlive the event.
                                          e.data = data;
                                          // The time of this very key, which SkelJsonAnim_Keys has
                                          // just checked and added before calling here.
                                          e.time = t->m_times.back();
                                          e.intValue = data->intValue;
                                          e.floatValue = data->floatValue;
                                          e.stringValue = data->stringValue;
                                          if (!SkelJson_Int(c, k, "int", e.intValue, at) ||
                                              !SkelJson_Float(c, k, "float", e.floatValue, at) ||
                                              !SkelJson_String(c, k, "string", e.stringValue, false, at))
                                              return false;
                                          t->m_events.push_back(std::move(e));
                                          return true;
                                      });
    if (!ok) return false;
    if (t->m_times.empty()) return true;
    // A plain pointer for direct access, while anim.timelines owns the object. It has to be taken
    // before the move, which leaves t null.
    anim.events = t.get();
    anim.timelines.push_back(std::move(t));
    return true;
}

// Each key's "order" names every slot once, back to front; a key without one is the setup order.
bool SkelJsonAnim_DrawOrder(TSkelJsonContext& c, TSkelAnimation& anim, json_object* keys,
                            const std::string& where)
{
    auto t = std::make_unique<CSkelDrawOrderTimeline>();
    const size_t slots = c.data.m_slots.size();
    const bool ok = SkelJsonAnim_Keys(
        c, keys, *t, where + " draworder", anim.duration, [&](json_object* k, const std::string& at) {
            json_object* order = nullptr;
            if (!SkelJson_Array(c, k, "order", order, at)) return false;
            std::vector<int32_t> indices;
            // One mark per slot, made anew for each key, to catch a slot named twice within the
            // same order.
            std::vector<uint8_t> seen(slots, 0);
            for (size_t i = 0; i < SkelJson_Length(order); ++i) {
                json_object* name = json_object_array_get_idx(order, i);
                const int32_t s = name && json_object_get_type(name) == json_type_string
                                      ? c.data.FindSlot(json_object_get_string(name))
                                      : -1;
                // The test for below 0 must come first, as it keeps -1 from being used as an index
                // into seen. Entries that are not strings arrive here as -1 too.
                if (s < 0 || seen[size_t(s)]) return c.Fail(at, "'order' names a slot twice or no slot");
                seen[size_t(s)] = 1;
                indices.push_back(s);
            }
            // With repeats already refused, a matching count means the list is a full permutation.
            // Given slots a, b and c, the list a, b, a fails above at its third entry, and a, b
            // fails here. An absent order skips the test and stores an empty list, whereas a
            // written [] fails if there are any slots.
            if (order && indices.size() != slots) return c.Fail(at, "'order' does not name every slot");
            t->m_orders.push_back(std::move(indices));
            return true;
        });
    if (!ok) return false;
    if (!t->m_times.empty()) anim.timelines.push_back(std::move(t));
    return true;
}

// Fills one animation from its object: duration first, then bones, slots, events and draw order,
// stopping at the first failure. The timelines are added in that same order.
bool SkelJsonAnim_One(TSkelJsonContext& c, json_object* o, TSkelAnimation& anim, const std::string& where)
{
    json_object *bones = nullptr, *slots = nullptr, *events = nullptr, *order = nullptr;
    if (!SkelJson_Float(c, o, "duration", anim.duration, where) ||
        !SkelJson_Object(c, o, "bones", bones, where) || !SkelJson_Object(c, o, "slots", slots, where) ||
        !SkelJson_Array(c, o, "events", events, where) || !SkelJson_Array(c, o, "draworder", order, where))
        return false;
    // Checked before the key lists are read, because they could raise a negative duration to a
    // key's time and hide it.
    if (anim.duration < 0) return c.Fail(where, "'duration' is below 0");
    // The && keeps the slots from being visited once a bone has failed, so the first reason stays
    // in the context.
    const bool ok = SkelJson_Members(bones,
                                     [&](const std::string& name, json_object* b) {
                                         const int32_t bone = c.data.FindBone(name);
                                         if (bone < 0)
                                             return c.Fail(where, "names no bone " + SkelJson_Quote(name));
                                         return SkelJsonAnim_Bone(c, anim, bone, b,
                                                                  where + " bone " + SkelJson_Quote(name));
                                     }) &&
                    SkelJson_Members(slots, [&](const std::string& name, json_object* s) {
                        const int32_t slot = c.data.FindSlot(name);
                        if (slot < 0) return c.Fail(where, "names no slot " + SkelJson_Quote(name));
                        return SkelJsonAnim_Slot(c, anim, slot, s, where + " slot " + SkelJson_Quote(name));
                    });
    if (!ok) return false;
    if (events && !SkelJsonAnim_Events(c, anim, events, where)) return false;
    return !order || SkelJsonAnim_DrawOrder(c, anim, order, where);
}
}  // namespace

// Adds the animations in file order. A document without the list is valid and adds none.
bool SkelJson_Animations(TSkelJsonContext& c, json_object* root)
{
    json_object* animations = nullptr;
    if (!SkelJson_Array(c, root, "animations", animations, "")) return false;
    for (size_t i = 0; i < SkelJson_Length(animations); ++i) {
        json_object* o = json_object_array_get_idx(animations, i);
        // The index serves as the label until the name has been read; later messages use the name.
        const std::string at = "animation " + std::to_string(i);
        if (!o || json_object_get_type(o) != json_type_object) return c.Fail(at, "is not an object");
        auto anim = std::make_unique<TSkelAnimation>();
        if (!SkelJson_String(c, o, "name", anim->name, true, at)) return false;
        const std::string where = "animation " + SkelJson_Quote(anim->name);
        // The new animation is not in the data yet, so this finds only earlier ones with the same
        // name.
        if (c.data.FindAnimation(anim->name)) return c.Fail(where, "is named twice");
        if (!SkelJsonAnim_One(c, o, *anim, where)) return false;
        // Only an animation read in full is stored. If a later one fails, those before it remain
        // in the data, and the false result is what tells the caller not to use them.
        c.data.m_animations.push_back(std::move(anim));
    }
    return true;
}
