#pragma once

#include "Files/Steam/Steam_Interfaces.h"

#include <cstdint>
#include <string>
#include <vector>

// Workshop items: creating and updating them, subscriptions, where and how far an item is
// installed or downloaded, and downloads of single files into the save area. Every installed
// item's folder is opened to the runner's file functions. Results arrive as asynchronous
// events of subtype 69. Main thread; the handlers run inside the library's callback pump.
// Every routine needs the UGC interface (and the download the remote-storage one): the
// built-ins answer as if Steam were not running without it.

// Start-up: the callbacks for subscriptions and installs, and the folders of the items the
// user is subscribed to. Shutdown releases the callbacks and every request still waiting.
void Steam_UGC_Init();
void Steam_UGC_Shutdown();

class CSteamCallOwners;
// The owners of the item and query requests waiting for their results.
CSteamCallOwners& Workshop_Requests();

// Opens the folder of an installed item (for a legacy item, the folder of its file) to the
// file functions, once: a prefix entry of the whitelists. Nothing for an item not installed.
void Workshop_AddItemFolder(PublishedFileId_t item);

// The request built-ins: each answers its request id, whose event comes once the client
// answers (none when the client fails the call at once).
int32_t Workshop_CreateItem(AppId_t consumerAppId, int32_t fileType);
int32_t Workshop_SubmitItemUpdate(UGCUpdateHandle_t update, const char* changeNote);
int32_t Workshop_SubscribeItem(PublishedFileId_t item, bool subscribe);
// Downloads a UGC file to a name in the save area; -1, with a line on the debug console, when
// the name is refused (empty, absolute, with a ".." part, too long or outside the save area).
int32_t Workshop_Download(UGCHandle_t content, const char* name);
// Where the file of a download named name goes: the save area's path of it. False with the
// reason when the name is refused.
bool Workshop_DownloadPath(const char* name, std::string& path, std::string& why);

// The item's texts and files as the update built-ins give them; false when not found or not
// taken by the client.
bool Workshop_SetItemContent(UGCUpdateHandle_t update, const char* folder);
bool Workshop_SetItemPreview(UGCUpdateHandle_t update, const char* file);
// False and nothing sent when there is no tag.
bool Workshop_SetItemTags(UGCUpdateHandle_t update, const std::vector<const char*>& tags);

// The text of an update status: "Invalid", "PreparingConfig", ..., "unknown" for any other.
const char* Workshop_UpdateStatusText(int32_t status);
// Fills the map (when its index is 0 or more) with the update's progress.
void Workshop_GetItemUpdateProgress(UGCUpdateHandle_t update, int32_t map);
// Puts the ids of the subscribed items into the list; their number (0 for a negative index,
// without asking the client).
int32_t Workshop_GetSubscribedItems(int32_t list);
// The install and download information, into the map when its index is 0 or more; whether
// the client had it. The install information also opens the item's folder.
bool Workshop_GetItemInstallInfo(PublishedFileId_t item, int32_t map);
bool Workshop_GetItemUpdateInfo(PublishedFileId_t item, int32_t map);
