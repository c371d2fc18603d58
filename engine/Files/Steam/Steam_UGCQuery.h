#pragma once

#include "Files/Steam/Steam_Interfaces.h"

#include <cstddef>
#include <cstdint>

// Workshop queries and item details: a query is made (over a user's list or over all items),
// refined by the setters, sent, and its items come back as UGC details maps in a list inside
// the query's event ("ugc_query"); one item's details come in an event of their own
// ("ugc_item_details"). Main thread; the handlers run inside the library's callback pump.
// Every routine needs the UGC interface.

// The longest texts of a details map, in bytes: what their fields hold at most.
constexpr size_t kWorkshopTitleMax = 128, kWorkshopDescriptionMax = 7999, kWorkshopTagsMax = 1024,
                 kWorkshopFileNameMax = 259, kWorkshopUrlMax = 255;
// The most records of one query result that are read (a page holds 50).
constexpr uint32_t kWorkshopMaxQueryRecords = 1000;

// The query handles (kUGCQueryHandleInvalid when the client makes none). The plain forms ask
// for the user's own account and this game as the consumer, with any creator.
UGCQueryHandle_t Workshop_CreateQueryUser(int32_t listType, int32_t matchingType, int32_t sortOrder,
                                          uint32_t page);
UGCQueryHandle_t Workshop_CreateQueryAll(int32_t queryType, int32_t matchingType, uint32_t page);

// Request ids; the query handle is released once its result has been handled.
int32_t Workshop_SendQuery(UGCQueryHandle_t query);
int32_t Workshop_RequestItemDetails(PublishedFileId_t item, uint32_t maxAgeSeconds);

// Adds the item's 27 details to the map: ids and handles as 64-bit integers, texts (the item's
// remote data, each cut to the most its field holds) as strings, everything else as reals.
void Workshop_FillDetailsMap(int32_t map, const SteamUGCDetails_t& details);
