#pragma once

#include "datafile/DataFile_Assets.h"
#include "datafile/DataFile_Chunks.h"
#include "datafile/DataFile_Code.h"
#include "datafile/DataFile_Extensions.h"
#include "datafile/DataFile_Objects.h"
#include "datafile/DataFile_Rooms.h"
#include "datafile/DataFile_Shaders.h"

#include <map>
#include <string>
#include <vector>

// Builds a data file from a small text manifest. One directive per line; '#' starts a comment
// line; values may be put in double quotes to hold blanks. Chunks are written in the order in
// which their directive first appears.
//
//   gen8 key=value...       the header: bv major name display config width height flags speed
//                           id lastinst lasttile debugoff steam rooms=0,1,2  (tag=GEN7 for another tag);
//                           lastinst and lasttile default to the highest ids the rooms use
//   optn key=value...       layout=new|old version flags colour depth resolution refresh
//   constant NAME VALUE     one OPTN constant (creates OPTN when needed)
//   langkey KEY             one LANG entry key
//   language NAME REGION TEXT...   one language with a text per key
//   glob 0,1  /  qben 2     the script lists (an empty value gives an empty list); items may be
//                           code names of the compiled manifest
//   compiled PATH           the program's compiled-function manifest (DataFile_Code.h): CODE gets
//                           its code names, VARI its variables and FUNC its built-ins; placed
//                           by "chunk CODE" (VARI, FUNC) lines, else at the end of the file.
//                           Comes before any glob line that names code
//   bytecode PATH           code entries in assembly text (DataFile_Bytecode.h), after the gen8
//                           line: CODE holds their bytecode, VARI and FUNC their references; code
//                           names name them as they name compiled functions (not with "compiled")
//   script NAME [CODE]      the next SCPT entry; CODE is a code index or code name (default
//                           "qbs_Script_" NAME); NAME "-" leaves an empty slot
//   funcref NAME            one more FUNC reference (a name the runner must know)
//   object NAME key=value...        the next OBJT entry: parent persistent depth solid visible mask,
//                                   sprite (the stored word; 0x80000000 | n marks the file),
//                                   physics sensor shape group awake kinematic (integers),
//                                   density restitution lineardamping angulardamping friction
//                                   (numbers) and points=x,y,x,y... (the physics shape)
//   event KIND SUBTYPE CODE         an event of the last object; CODE a code index or code name
//   room NAME key=value...          the next ROOM entry: width height speed persistent colour
//                                   showcolour caption code (the creation code) views clearviews
//                                   cleardisplay version (above 1: the layer list follows)
//                                   physics gravityx gravityy ptm
//   layer NAME key=value...         a layer of the last room ("-": no name): id depth x y hspeed
//                                   vspeed visible, type=background|instances|assets|tiles (or a
//                                   number); backgrounds: bgvisible foreground sprite htile vtile
//                                   stretch colour index speed speedtype; instances=ID,ID...;
//                                   tilemaps: tileset w h cells=C,C... (row by row, padded with 0)
//                                   declaredcells (write that many cells whatever w x h says)
//   layertile X Y BG LEFT TOP W H DEPTH ID key=value...   a tile of the last (assets) layer
//   layersprite NAME SPRITE X Y key=value...   a sprite of the last (assets) layer: xscale
//                                   yscale colour speed speedtype index angle
//   view N key=value...             view N (0-7) of the last room: visible x y w h px py pw ph
//                                   hborder vborder hspeed vspeed object (w, h, pw, ph default
//                                   to the room's size)
//   background N key=value...       background N of the last room: visible foreground index x y
//                                   htile vtile hspeed vspeed stretch
//   instance X Y OBJECT ID [CODE] key=value...   an instance of the last room, with its
//                                   creation code; keys precode xscale yscale speed index colour angle
//   tile X Y BG LEFT TOP W H DEPTH ID key=value...   a tile of the last room: xscale yscale colour
//   tpag x y w h tx ty tw th bw bh texture    one texture-page entry
//   sprite NAME key=value...        the next SPRT entry ("-": an empty slot): width height
//                                   xorigin yorigin bbox=L,T,R,B mode collision transparent
//                                   smooth preload frames=P,P... (tpag indices, -1 none) masks
//                                   extended=1 kind speed speedtype; maskbits=HEX (once per
//                                   mask: its packed rows, the leftmost pixel in the top bit);
//                                   kind=1: vector=FILE.zvs (the vector data) vectorversion=N
//                                   (default 8: the frames are listed as the vector page entries)
//                                   for kind=2: skeleton=PATH.json (with PATH.atlas beside it)
//                                   skelpages=FILE,... (page images beside it; default PATH.png)
//                                   skelversion=0|1|2 (the record's format; 0 and 1 hold the
//                                   first page only; default 2). docs/skeletons.md
//   bgnd NAME key=value...          the next BGND entry ("-": an empty slot): transparent smooth
//                                   preload tpag (tpag index, -1 none) tilever; when tilever is
//                                   above 1 also the tileset: tilew tileh borderx bordery columns
//                                   frames (per tile) count (tiles) frametime (microseconds)
//                                   table=N,N... (the first tile-frame entries; the rest are 0)
//   path NAME key=value...          the next PATH entry: kind closed precision
//   point X Y SPEED                 a control point of the last path
//   font NAME key=value...          the next FONT entry: face size bold italic first last
//                                   charset aa page (tpag index) xscale yscale ascender
//   glyph CHAR X Y W H SHIFT OFFSET [kern=CHAR:AMOUNT,...]   a glyph of the last font
//   timeline NAME                   the next TMLN entry
//   moment STEP CODE                a moment of the last timeline; CODE a code index or code
//                                   name ("-": a moment without an event body)
//   sound NAME key=value...         the next SOND entry: kind ext file effects volume pan
//                                   preload or group (one field) wave (its AUDO index)
//   audiogroup NAME                 the next AGRP entry ("-": a null name)
//   wave HEXBYTES | wave file=PATH  the next AUDO entry ("-": an empty one); a manifest of
//                                   wave lines alone builds an audio-group file
//                                   ("audiogroup%d.dat": the container and one AUDO chunk
//                                   whose blob offsets count from the file's start)
//   txtr flags=N [extra=N] (file=PATH | raw=WxH fill=0xAABBGGRR)   one texture
//   embi NAME (file=PATH | raw=WxH fill=0xAABBGGRR)   a named image of the EMBI chunk (a PNG
//                                   file or a "RAW " image of one colour)
//   chunk TAG               the empty form of any chunk
//   raw TAG HEXBYTES        a chunk with exactly these payload bytes
//   patch OFFSET HEXBYTES   after building, overwrite bytes at a file offset (for broken fixtures)
//   append HEXBYTES         after building, add bytes at the end of the file
//   truncate SIZE           after building, cut the file to SIZE bytes
//   sprite NAME image=PATH [count=N tolerance=N] ...   a sprite whose frames (N side by side)
//                                   are read from a PNG image and packed onto texture pages;
//                                   size, box and masks come from the pictures unless given
//                                   (DataFile_Packed.h); likewise bgnd NAME image=PATH ...
//   font NAME raster=PATH px=N [columns=N] ...   a font rasterised from a font file at N pixels
//                                   over first..last, its glyphs and page image packed
//   texturepages size=N padding=N   the size of the packed pages (default 2048, 2 apart)
//   shader NAME vertex=PATH pixel=PATH [type=N]   the next SHDR entry from two GLSL 330 sources;
//                                   their tables are read from the sources (DataFile_Shaders.h)
//   include PATH                    the lines of another manifest (its paths are relative to it)
//   extension NAME [second=T third=T]   the next EXTN package
//   extfile FILE [init=F final=F kind=N]   a library file of the last package, with the names
//                                   of its initialisation and finalisation functions
//   extfunction NAME id=N [external=E kind=N return=N args=T,T...]   a function of the last
//                                   file (types: 1 text, else real; E defaults to NAME)
// Paths are relative to the manifest's folder unless absolute. An object's parent, sprite and
// mask, a collision event's subtype, an instance's object and a view's object may be given by
// name (a value starting with a letter or '_'): the object or sprite of that name. ${NAME} anywhere in a line
// stands for the value given for NAME; a name with no value is an error.
// With debugFile given, it receives the debug information file of the bytecode's ".line"
// tables (DataFile_DebugFile.h), or stays empty when the code has none.
bool DataFile_BuildFromManifest(const std::string& text, const std::string& baseDir,
                                std::vector<uint8_t>& out, std::string& why,
                                const std::map<std::string, std::string>& values = {},
                                std::vector<uint8_t>* debugFile = nullptr);
bool DataFile_BuildManifestFile(const std::string& manifestPath, std::vector<uint8_t>& out, std::string& why,
                                const std::map<std::string, std::string>& values = {},
                                std::vector<uint8_t>* debugFile = nullptr);

// What a manifest describes, with its names resolved and its images packed, for checks of a
// game's data that need no built file. Event and room codes keep their code names.
struct TManifestContents
{
    TGen8Desc gen8;
    TOptnDesc optn;
    std::vector<TObjectDesc> objects;
    std::vector<std::vector<std::string>> eventCodes;  // per object, per event
    std::vector<TRoomDesc> rooms;
    std::vector<std::string> roomCodes;
    TAssetManifest assets;
    std::vector<TShaderDesc> shaders;
    std::vector<TExtensionDesc> extensions;
    std::vector<TScriptDesc> scripts;
    TCompiledManifest compiled;
};
bool DataFile_ReadManifestContents(const std::string& manifestPath, TManifestContents& out, std::string& why,
                                   const std::map<std::string, std::string>& values = {});
