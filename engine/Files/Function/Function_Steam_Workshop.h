/*
 * Declares the functions through which a game script reaches Steam cloud files and workshop items,
 * all with one signature so that a single table can hold them. Inputs arrive in args with their
 * number in argc, and the answer leaves through result. Cloud-file calls stand largely alone,
 * while workshop edits and searches each run in steps: an update is started, filled in and
 * submitted, and a query is created, narrowed and sent. The handle from the first step ties the
 * later ones to it, so their order matters.
 */
#pragma once

// Incomplete types are enough because both appear only behind references and pointers; code that
// reads or writes a value needs the full definition.
struct RValue;
class CInstance;

// The Steam cloud-file and workshop built-ins, registered in the Steam family's table. While
// Steam is not running, or the client gave no interface for them, they answer as the family
// does: -1, the empty string, the 64-bit -1, or (steam_ugc_start_item_update) nothing.
void F_steam_is_cloud_enabled_for_app(RValue& result, CInstance* self, CInstance* other, int argc,
                                      RValue* args);
// Steam syncs files only when the account's switch and the app's own switch are both on, so
// neither answer is enough alone.
void F_steam_is_cloud_enabled_for_account(RValue& result, CInstance* self, CInstance* other, int argc,
                                          RValue* args);
// Being persisted is stricter than existing: a file can exist locally while Steam's cloud does not
// hold it.
void F_steam_file_persisted(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_steam_get_quota_total(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_steam_get_quota_free(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_steam_file_write(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_steam_file_write_file(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_steam_file_read(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_steam_file_delete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_steam_file_exists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_steam_file_size(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Steam shares a file asynchronously, so the outcome arrives after this call has returned.
void F_steam_file_share(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_steam_publish_workshop_file(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_steam_ugc_download(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_steam_ugc_create_item(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Steam's update handle is a 64-bit number and must stay one: a double is exact only up to 2^53,
// so 9007199254740993 would come back as 9007199254740992 and name another handle.
void F_steam_ugc_start_item_update(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// This and the other item setters only stage changes under an open update handle; Steam publishes
// nothing until the update is submitted.
void F_steam_ugc_set_item_title(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_steam_ugc_set_item_description(RValue& result, CInstance* self, CInstance* other, int argc,
                                      RValue* args);
void F_steam_ugc_set_item_visibility(RValue& result, CInstance* self, CInstance* other, int argc,
                                     RValue* args);
void F_steam_ugc_set_item_tags(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Steam takes the item's content as a folder, while the preview is a single image file.
void F_steam_ugc_set_item_content(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_steam_ugc_set_item_preview(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Submitting closes the handle to further setters and starts an upload that finishes later;
// progress is asked for with the same handle.
void F_steam_ugc_submit_item_update(RValue& result, CInstance* self, CInstance* other, int argc,
                                    RValue* args);
void F_steam_ugc_get_item_update_progress(RValue& result, CInstance* self, CInstance* other, int argc,
                                          RValue* args);
void F_steam_ugc_subscribe_item(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_steam_ugc_unsubscribe_item(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_steam_ugc_num_subscribed_items(RValue& result, CInstance* self, CInstance* other, int argc,
                                      RValue* args);
void F_steam_ugc_get_subscribed_items(RValue& result, CInstance* self, CInstance* other, int argc,
                                      RValue* args);
void F_steam_ugc_get_item_install_info(RValue& result, CInstance* self, CInstance* other, int argc,
                                       RValue* args);
void F_steam_ugc_get_item_update_info(RValue& result, CInstance* self, CInstance* other, int argc,
                                      RValue* args);
void F_steam_ugc_request_item_details(RValue& result, CInstance* self, CInstance* other, int argc,
                                      RValue* args);
void F_steam_ugc_create_query_user(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_steam_ugc_create_query_user_ex(RValue& result, CInstance* self, CInstance* other, int argc,
                                      RValue* args);
void F_steam_ugc_create_query_all(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_steam_ugc_create_query_all_ex(RValue& result, CInstance* self, CInstance* other, int argc,
                                     RValue* args);
void F_steam_ugc_query_set_cloud_filename_filter(RValue& result, CInstance* self, CInstance* other, int argc,
                                                 RValue* args);
// Decides how several required tags combine. With "map" and "coop" required, an item tagged only
// "map" passes when any match is enough and fails when all must match.
void F_steam_ugc_query_set_match_any_tag(RValue& result, CInstance* self, CInstance* other, int argc,
                                         RValue* args);
void F_steam_ugc_query_set_search_text(RValue& result, CInstance* self, CInstance* other, int argc,
                                       RValue* args);
// Steam applies the day count only to queries ranked by trend.
void F_steam_ugc_query_set_ranked_by_trend_days(RValue& result, CInstance* self, CInstance* other, int argc,
                                                RValue* args);
void F_steam_ugc_query_add_required_tag(RValue& result, CInstance* self, CInstance* other, int argc,
                                        RValue* args);
void F_steam_ugc_query_add_excluded_tag(RValue& result, CInstance* self, CInstance* other, int argc,
                                        RValue* args);
void F_steam_ugc_query_set_return_long_description(RValue& result, CInstance* self, CInstance* other,
                                                   int argc, RValue* args);
void F_steam_ugc_query_set_return_total_only(RValue& result, CInstance* self, CInstance* other, int argc,
                                             RValue* args);
void F_steam_ugc_query_set_allow_cached_response(RValue& result, CInstance* self, CInstance* other, int argc,
                                                 RValue* args);
// Options must be set before this call, since Steam refuses changes to a query already sent; the
// matches arrive asynchronously.
void F_steam_ugc_send_query(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
