#pragma once

#include "Files/IO/IO_SaveRecord.h"

#include <cstdint>
#include <string>
#include <vector>

class IBuffer;

// The room's part of a saved game as plain records (see IO_SaveRecord.h for the two-step
// reading). Field order is the stream's order.

constexpr int kSavedRoomBackgrounds = 8;
constexpr int kSavedRoomViews = 8;

struct TSavedBackground
{
    int32_t visible = 0, foreground = 0, index = -1;
    float x = 0, y = 0;
    int32_t tileH = 1, tileV = 1;
    float hspeed = 0, vspeed = 0, xscale = 1, yscale = 1;
    int32_t blend = 0xFFFFFF;
    float alpha = 1;
};

// View positions and sizes are whole numbers in the stream.
struct TSavedView
{
    int32_t visible = 0;
    int32_t viewX = 0, viewY = 0, viewW = 640, viewH = 480;
    int32_t portX = 0, portY = 0, portW = 640, portH = 480;
    float angle = 0;
    int32_t hborder = 32, vborder = 32, hspeed = -1, vspeed = -1;
    int32_t object = -1, surface = -1, camera = -1;
};

struct TSavedTile
{
    float x = 0, y = 0;
    int32_t background = -1, left = 0, top = 0, width = 0, height = 0;
    float depth = 0;
    int32_t id = 0;
    float xscale = 1, yscale = 1;
    int32_t blend = 0xFFFFFF;
    float alpha = 1;
    int32_t visible = 1;
};

// Layer elements, by kind.
struct TSavedLayerBackground
{
    int32_t visible = 1, foreground = 0, sprite = -1, tileH = 0, tileV = 0;
    float xscale = 1, yscale = 1;
    int32_t stretch = 0, blend = 0xFFFFFF;
    float alpha = 1, imageIndex = 0, imageSpeed = 1;
    int32_t speedType = 0;
};

struct TSavedLayerTilemap
{
    int32_t tileset = -1;
    std::string name;
    float x = 0, y = 0;
    int32_t width = 0, height = 0;  // in cells
    float animationTimer = 0;
    std::vector<uint32_t> cells;  // width x height, in storage order
    uint32_t extra = 0;
};

struct TSavedLayerSprite
{
    int32_t sprite = -1;
    float imageSpeed = 1;
    int32_t speedType = 0;
    float imageIndex = 0, xscale = 1, yscale = 1;
    uint32_t blend = 0xFFFFFFFF;
    float angle = 0, x = 0, y = 0;
};

struct TSavedLayerTile
{
    int32_t visible = 1, background = -1;
    float x = 0, y = 0;
    int32_t left = 0, top = 0;
    float xscale = 1, yscale = 1, depth = 0;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1;
    int32_t width = 0, height = 0;
};

struct TSavedLayer
{
    int32_t id = 0;
    std::string name;
    int32_t depth = 0;
    float xoffset = 0, yoffset = 0, hspeed = 0, vspeed = 0;
    int32_t visible = 1, dynamic = 0, beginScript = -1, endScript = -1, shader = -1;
    std::vector<TSavedLayerBackground> backgrounds;
    std::vector<TSavedLayerTilemap> tilemaps;
    std::vector<TSavedLayerSprite> sprites;
    std::vector<TSavedLayerTile> tiles;
};

struct TSavedRoom
{
    std::string caption;
    int32_t width = 0, height = 0, speed = 0, persistent = 0;
    uint32_t colour = 0;
    int32_t showColour = 0;
    std::string creationCodeName;
    TSavedBackground backgrounds[kSavedRoomBackgrounds];
    int32_t viewsEnabled = 0;
    TSavedView views[kSavedRoomViews];
    std::vector<TSavedTile> tiles;
    std::vector<TSavedLayer> layers;
    std::vector<TSavedInstance> active;
    std::vector<TSavedInstance> inactive;
};

void SaveRecord_WriteRoom(IBuffer* buffer, const TSavedRoom& room);
// One layer, and one background element of a layer, as the room part writes them.
void SaveRecord_WriteLayer(IBuffer* buffer, const TSavedLayer& layer);
void SaveRecord_WriteLayerBackground(IBuffer* buffer, const TSavedLayerBackground& element);
// withVariables: whether the instances read carry variable values (the game's instances
// have variable slots).
bool SaveRecord_ReadRoom(IBuffer* buffer, bool withVariables, TSavedRoom& out, std::string& why);

class CRoom;
// The running state of a room as a record, and a parsed record applied to a room: its
// settings, tiles (with their ids; the tile-id counter unchanged) and both instance lists
// (the old instances freed). live: the room will run, so the instances join their objects'
// lists and the instance-id map.
TSavedRoom SaveRecord_CaptureRoom(CRoom& room);
void SaveRecord_ApplyRoom(CRoom& room, TSavedRoom& record, bool live);
