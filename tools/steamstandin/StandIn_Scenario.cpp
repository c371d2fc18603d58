#include "steamstandin/StandIn_Scenario.h"

#include <json-c/json.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {
// The reading of one object: each key the scenario gives goes to the handler of its name; a
// key no handler knows is an error, so that a misspelt key cannot pass unnoticed.
using StandInScenario_Field = std::function<bool(json_object* value, std::string& why)>;
using StandInScenario_Fields = std::map<std::string, StandInScenario_Field>;

bool StandInScenario_Walk(json_object* object, const char* what, const StandInScenario_Fields& fields,
                          std::string& why)
{
    if (!json_object_is_type(object, json_type_object)) {
        why = std::string(what) + " is not an object";
        return false;
    }
    json_object_object_foreach(object, key, value)
    {
        const auto at = fields.find(key);
        if (at == fields.end()) {
            why = std::string(what) + ": unknown key \"" + key + "\"";
            return false;
        }
        if (!at->second(value, why)) {
            why = std::string(what) + "." + key + ": " + why;
            return false;
        }
    }
    return true;
}

StandInScenario_Field StandInScenario_Bool(bool& out)
{
    return [&out](json_object* v, std::string& why) {
        if (!json_object_is_type(v, json_type_boolean)) {
            why = "not true or false";
            return false;
        }
        out = json_object_get_boolean(v) != 0;
        return true;
    };
}

template <typename T>
StandInScenario_Field StandInScenario_Int(T& out)
{
    return [&out](json_object* v, std::string& why) {
        if (!json_object_is_type(v, json_type_int)) {
            why = "not a whole number";
            return false;
        }
        // Steam ids pass 2^63: they are read unsigned when the text says so.
        if (json_object_get_int64(v) == INT64_MAX)
            out = T(json_object_get_uint64(v));
        else
            out = T(json_object_get_int64(v));
        return true;
    };
}

bool StandInScenario_HexText(const char* hex, std::string& out, std::string& why)
{
    out.clear();
    const std::string text(hex);
    if (text.size() % 2 != 0) {
        why = "odd number of hex digits";
        return false;
    }
    for (size_t i = 0; i < text.size(); i += 2) {
        unsigned byte = 0;
        if (std::sscanf(text.c_str() + i, "%2x", &byte) != 1) {
            why = "not hex digits";
            return false;
        }
        out.push_back(char(byte));
    }
    return true;
}

// A text as JSON gives it, embedded zero bytes included.
StandInScenario_Field StandInScenario_Text(std::string& out)
{
    return [&out](json_object* v, std::string& why) {
        if (!json_object_is_type(v, json_type_string)) {
            why = "not a text";
            return false;
        }
        out.assign(json_object_get_string(v), size_t(json_object_get_string_len(v)));
        return true;
    };
}

// The same text given as pairs of hex digits, for bytes that are no UTF-8.
StandInScenario_Field StandInScenario_Hex(std::string& out, bool* given = nullptr)
{
    return [&out, given](json_object* v, std::string& why) {
        if (!json_object_is_type(v, json_type_string)) {
            why = "not a text";
            return false;
        }
        if (given) *given = true;
        return StandInScenario_HexText(json_object_get_string(v), out, why);
    };
}

template <typename Each>
StandInScenario_Field StandInScenario_Array(Each each)
{
    return [each](json_object* v, std::string& why) {
        if (!json_object_is_type(v, json_type_array)) {
            why = "not an array";
            return false;
        }
        const size_t n = json_object_array_length(v);
        for (size_t i = 0; i < n; ++i)
            if (!each(json_object_array_get_idx(v, i), why)) {
                why = "[" + std::to_string(i) + "] " + why;
                return false;
            }
        return true;
    };
}

// A flag kept as a byte, as the client's records keep theirs.
StandInScenario_Field StandInScenario_Flag(uint8_t& out)
{
    return [&out](json_object* v, std::string& why) {
        bool on = false;
        if (!StandInScenario_Bool(on)(v, why)) return false;
        out = on ? 1 : 0;
        return true;
    };
}

StandInScenario_Field StandInScenario_Float(float& out)
{
    return [&out](json_object* v, std::string& why) {
        if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_double)) {
            why = "not a number";
            return false;
        }
        out = float(json_object_get_double(v));
        return true;
    };
}

// A text given either as "key" or as "key_hex".
void StandInScenario_AddText(StandInScenario_Fields& fields, const std::string& key, std::string& out)
{
    fields[key] = StandInScenario_Text(out);
    fields[key + "_hex"] = StandInScenario_Hex(out);
}

// A number whose presence matters: given records that it was.
template <typename T>
StandInScenario_Field StandInScenario_Given(T& out, bool& given)
{
    return [&out, &given](json_object* v, std::string& why) {
        given = true;
        return StandInScenario_Int(out)(v, why);
    };
}

// The keys of an item's details are those of the map the runner makes of them.
bool StandInScenario_Item(json_object* v, TStandInScenario& s, std::string& why)
{
    TStandInItem item;
    SteamUGCDetails_t& d = item.details;
    d.m_result = kSteamResultOK;
    d.m_acceptedForUse = 1;
    StandInScenario_Fields fields = {
        {"published_file_id", StandInScenario_Int(d.m_publishedFileId)},
        {"result", StandInScenario_Int(d.m_result)},
        {"file_type", StandInScenario_Int(d.m_fileType)},
        {"creator_app_id", StandInScenario_Given(d.m_creatorAppId, item.creatorGiven)},
        {"consumer_app_id", StandInScenario_Given(d.m_consumerAppId, item.consumerGiven)},
        {"steam_id_owner", StandInScenario_Given(d.m_steamIdOwner, item.ownerGiven)},
        {"time_created", StandInScenario_Int(d.m_timeCreated)},
        {"time_updated", StandInScenario_Int(d.m_timeUpdated)},
        {"time_added_to_user_list", StandInScenario_Int(d.m_timeAddedToUserList)},
        {"visibility", StandInScenario_Int(d.m_visibility)},
        {"banned", StandInScenario_Flag(d.m_banned)},
        {"accepted_for_use", StandInScenario_Flag(d.m_acceptedForUse)},
        {"tags_truncated", StandInScenario_Flag(d.m_tagsTruncated)},
        {"handle_file", StandInScenario_Int(d.m_file)},
        {"handle_preview_file", StandInScenario_Int(d.m_previewFile)},
        {"file_size", StandInScenario_Int(d.m_fileSize)},
        {"preview_file_size", StandInScenario_Int(d.m_previewFileSize)},
        {"votes_up", StandInScenario_Int(d.m_votesUp)},
        {"votes_down", StandInScenario_Int(d.m_votesDown)},
        {"score", StandInScenario_Float(d.m_score)},
        {"num_children", StandInScenario_Int(d.m_numChildren)},
        {"state", StandInScenario_Int(item.state)},
        {"size_on_disk", StandInScenario_Int(item.sizeOnDisk)},
        {"time_stamp", StandInScenario_Int(item.timeStamp)},
        {"bytes_downloaded", StandInScenario_Int(item.bytesDownloaded)},
        {"bytes_total", StandInScenario_Int(item.bytesTotal)},
        {"unreadable", StandInScenario_Bool(item.unreadable)},
    };
    StandInScenario_AddText(fields, "title", item.title);
    StandInScenario_AddText(fields, "description", item.description);
    StandInScenario_AddText(fields, "tags", item.tags);
    StandInScenario_AddText(fields, "filename", item.fileName);
    StandInScenario_AddText(fields, "url", item.url);
    StandInScenario_AddText(fields, "folder", item.folder);
    if (!StandInScenario_Walk(v, "item", fields, why)) return false;
    s.items.push_back(std::move(item));
    return true;
}

bool StandInScenario_UGCFile(json_object* v, TStandInScenario& s, std::string& why)
{
    TStandInUGCFile file;
    StandInScenario_Fields fields = {{"handle", StandInScenario_Int(file.handle)}};
    StandInScenario_AddText(fields, "name", file.name);
    StandInScenario_AddText(fields, "content", file.content);
    if (!StandInScenario_Walk(v, "ugc file", fields, why)) return false;
    s.ugcFiles.push_back(std::move(file));
    return true;
}

bool StandInScenario_Progress(json_object* v, TStandInScenario& s, std::string& why)
{
    TStandInProgress step;
    const StandInScenario_Fields fields = {
        {"status", StandInScenario_Int(step.status)},
        {"processed", StandInScenario_Int(step.processed)},
        {"total", StandInScenario_Int(step.total)},
    };
    if (!StandInScenario_Walk(v, "progress", fields, why)) return false;
    s.updateProgress.push_back(step);
    return true;
}

bool StandInScenario_Entry(json_object* v, TStandInBoard& board, std::string& why)
{
    TStandInEntry e;
    e.rank = int32_t(board.entries.size()) + 1;
    const StandInScenario_Fields fields = {
        {"steam_id", StandInScenario_Int(e.steamId)},
        {"score", StandInScenario_Int(e.score)},
        {"rank", StandInScenario_Int(e.rank)},
        {"detail_count", StandInScenario_Int(e.detailCount)},
        {"details", StandInScenario_Array([&e](json_object* d, std::string& w) {
             int32_t word = 0;
             if (!StandInScenario_Int(word)(d, w)) return false;
             e.details.push_back(word);
             return true;
         })},
    };
    if (!StandInScenario_Walk(v, "entry", fields, why)) return false;
    board.entries.push_back(std::move(e));
    return true;
}

// "generate": N appends N entries of users who are nobody's friends, ranked after the others.
bool StandInScenario_Generate(json_object* v, TStandInBoard& board, std::string& why)
{
    int32_t n = 0;
    if (!StandInScenario_Int(n)(v, why)) return false;
    if (n < 0 || n > 1000000) {
        why = "out of range";
        return false;
    }
    for (int32_t i = 0; i < n; ++i) {
        TStandInEntry e;
        e.steamId = 76561198100000000ull + uint64_t(i);
        e.score = 1000000 - i;
        e.rank = int32_t(board.entries.size()) + 1;
        board.entries.push_back(std::move(e));
    }
    return true;
}

bool StandInScenario_Board(json_object* v, TStandInScenario& s, std::string& why)
{
    TStandInBoard board;
    const StandInScenario_Fields fields = {
        {"name", StandInScenario_Text(board.name)},
        {"name_hex", StandInScenario_Hex(board.name)},
        {"sort", StandInScenario_Int(board.sortMethod)},
        {"display", StandInScenario_Int(board.displayType)},
        {"entries", StandInScenario_Array([&board](json_object* e, std::string& w) {
             return StandInScenario_Entry(e, board, w);
         })},
        {"generate",
         [&board](json_object* g, std::string& w) { return StandInScenario_Generate(g, board, w); }},
    };
    if (!StandInScenario_Walk(v, "board", fields, why)) return false;
    s.boards.push_back(std::move(board));
    return true;
}

bool StandInScenario_Friend(json_object* v, TStandInScenario& s, std::string& why)
{
    TStandInFriend f;
    const StandInScenario_Fields fields = {
        {"steam_id", StandInScenario_Int(f.steamId)},
        {"name", StandInScenario_Text(f.name)},
        {"name_hex", StandInScenario_Hex(f.name)},
        {"known", StandInScenario_Bool(f.known)},
    };
    if (!StandInScenario_Walk(v, "friend", fields, why)) return false;
    s.friends.push_back(std::move(f));
    return true;
}

bool StandInScenario_Cue(json_object* v, TStandInScenario& s, std::string& why)
{
    TStandInCue c;
    const StandInScenario_Fields fields = {
        {"frame", StandInScenario_Int(c.frame)},
        {"callback", StandInScenario_Text(c.callback)},
        {"active", StandInScenario_Bool(c.active)},
        {"steam_id", StandInScenario_Int(c.steamId)},
        {"name",
         [&c](json_object* n, std::string& w) {
             c.hasName = true;
             return StandInScenario_Text(c.name)(n, w);
         }},
        {"name_hex", StandInScenario_Hex(c.name, &c.hasName)},
        {"game_id",
         [&c](json_object* g, std::string& w) {
             c.hasGameId = true;
             return StandInScenario_Int(c.gameId)(g, w);
         }},
        {"result", StandInScenario_Int(c.result)},
        {"published_file_id", StandInScenario_Int(c.publishedFileId)},
        {"app_id", StandInScenario_Given(c.appId, c.hasAppId)},
    };
    if (!StandInScenario_Walk(v, "cue", fields, why)) return false;
    if (c.callback != "overlay" && c.callback != "screenshot" && c.callback != "persona_change" &&
        c.callback != "stats_received" && c.callback != "item_subscribed" &&
        c.callback != "item_unsubscribed" && c.callback != "item_installed") {
        why = "cue: unknown callback \"" + c.callback + "\"";
        return false;
    }
    s.cues.push_back(std::move(c));
    return true;
}

bool StandInScenario_Stat(const char* name, json_object* v, TStandInScenario& s, std::string& why)
{
    TStandInStat stat;
    if (json_object_is_type(v, json_type_int)) {
        stat.intValue = int32_t(json_object_get_int64(v));
    } else if (json_object_is_type(v, json_type_double)) {
        stat.isFloat = true;
        stat.floatValue = float(json_object_get_double(v));
    } else {
        why = std::string(name) + ": not a number";
        return false;
    }
    s.stats[name] = stat;
    return true;
}

bool StandInScenario_CallRule(const char* name, json_object* v, TStandInScenario& s, std::string& why)
{
    TStandInCallRule rule;
    const StandInScenario_Fields fields = {
        {"fail", StandInScenario_Int(rule.fail)},    {"io_failure", StandInScenario_Int(rule.ioFailure)},
        {"delay", StandInScenario_Int(rule.delay)},  {"refuse", StandInScenario_Int(rule.refuse)},
        {"never", StandInScenario_Bool(rule.never)}, {"result", StandInScenario_Int(rule.result)},
    };
    if (!StandInScenario_Walk(v, name, fields, why)) return false;
    s.calls[name] = rule;
    return true;
}

// The keys of an object, each handed to one function with its name.
template <typename Each>
StandInScenario_Field StandInScenario_Named(Each each)
{
    return [each](json_object* v, std::string& why) {
        if (!json_object_is_type(v, json_type_object)) {
            why = "not an object";
            return false;
        }
        json_object_object_foreach(v, key, value) if (!each(key, value, why)) return false;
        return true;
    };
}

bool StandInScenario_Read(json_object* root, TStandInScenario& s, std::string& why)
{
    const StandInScenario_Fields statsReceived = {
        {"result", StandInScenario_Int(s.statsResult)},
        {"game_id",
         [&s](json_object* g, std::string& w) {
             s.statsHasGameId = true;
             return StandInScenario_Int(s.statsGameId)(g, w);
         }},
        {"delay", StandInScenario_Int(s.statsDelay)},
        {"never", StandInScenario_Bool(s.statsNever)},
    };
    const StandInScenario_Fields fields = {
        {"init", StandInScenario_Bool(s.init)},
        {"logged_on", StandInScenario_Bool(s.loggedOn)},
        {"overlay_enabled", StandInScenario_Bool(s.overlayEnabled)},
        {"app_id",
         [&s](json_object* v, std::string& w) {
             s.hasAppId = true;
             return StandInScenario_Int(s.appId)(v, w);
         }},
        {"steam_id", StandInScenario_Int(s.steamId)},
        {"persona_name", StandInScenario_Text(s.personaName)},
        {"persona_name_hex", StandInScenario_Hex(s.personaName)},
        {"language", StandInScenario_Text(s.language)},
        {"languages", StandInScenario_Text(s.languages)},
        {"warning", StandInScenario_Text(s.warning)},
        {"missing_interfaces", StandInScenario_Array([&s](json_object* v, std::string& w) {
             std::string version;
             if (!StandInScenario_Text(version)(v, w)) return false;
             s.missingInterfaces.push_back(version);
             return true;
         })},
        {"friends", StandInScenario_Array(
                        [&s](json_object* v, std::string& w) { return StandInScenario_Friend(v, s, w); })},
        {"stats", StandInScenario_Named([&s](const char* k, json_object* v, std::string& w) {
             return StandInScenario_Stat(k, v, s, w);
         })},
        {"achievements", StandInScenario_Named([&s](const char* k, json_object* v, std::string& w) {
             bool on = false;
             if (!StandInScenario_Bool(on)(v, w)) return false;
             s.achievements[k] = on;
             return true;
         })},
        {"stats_received",
         [&](json_object* v, std::string& w) {
             return StandInScenario_Walk(v, "stats_received", statsReceived, w);
         }},
        {"stored_result", StandInScenario_Int(s.storedResult)},
        {"calls", StandInScenario_Named([&s](const char* k, json_object* v, std::string& w) {
             return StandInScenario_CallRule(k, v, s, w);
         })},
        {"boards", StandInScenario_Array(
                       [&s](json_object* v, std::string& w) { return StandInScenario_Board(v, s, w); })},
        {"cues", StandInScenario_Array(
                     [&s](json_object* v, std::string& w) { return StandInScenario_Cue(v, s, w); })},
        {"remote_storage", StandInScenario_Text(s.remoteStorage)},
        {"quota_total", StandInScenario_Int(s.quotaTotal)},
        {"cloud_enabled_for_account", StandInScenario_Bool(s.cloudEnabledForAccount)},
        {"cloud_enabled_for_app", StandInScenario_Bool(s.cloudEnabledForApp)},
        {"legal_agreement_required", StandInScenario_Bool(s.legalAgreementRequired)},
        {"items", StandInScenario_Array(
                      [&s](json_object* v, std::string& w) { return StandInScenario_Item(v, s, w); })},
        {"ugc_files", StandInScenario_Array(
                          [&s](json_object* v, std::string& w) { return StandInScenario_UGCFile(v, s, w); })},
        {"update_progress",
         [&s](json_object* v, std::string& w) {
             s.updateProgress.clear();
             return StandInScenario_Array(
                 [&s](json_object* e, std::string& w2) { return StandInScenario_Progress(e, s, w2); })(v, w);
         }},
    };
    return StandInScenario_Walk(root, "scenario", fields, why);
}
}  // namespace

bool StandIn_ReadScenario(const std::string& path, TStandInScenario& out, std::string& why)
{
    json_object* root = json_object_from_file(path.c_str());
    if (!root) {
        const char* error = json_util_get_last_err();
        why = "cannot read the scenario '" + path + "': " + (error ? error : "no JSON");
        return false;
    }
    out = TStandInScenario();
    const bool ok = StandInScenario_Read(root, out, why);
    json_object_put(root);
    return ok;
}
