/*
 * Lets scripts open, connect, feed and close sockets by number. Each built-in reads its arguments
 * from the script's array, resolves buffer ids to buffers where it sends, and hands the work to
 * the Network_ functions, whose numeric answers return to the script as reals. The connect pair
 * checks its argument count and socket first; the others pass the numbers on as they come.
 * Network_Register has to run before scripts can find these names, and it empties the shared
 * socket table as it does so.
 */
#include "Files/Function/Function_Network.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Files/Networking/Network_Table.h"
#include "Files/Networking/zvSocket.h"

#include <iterator>
#include <string>

namespace {
// Script numbers are doubles, so an answer is exact only up to 2^53: 9007199254740993 would arrive
// as 9007199254740992.
void FunctionNetwork_Set(RValue& result, int64_t n)
{
    RValue_SetReal(&result, double(n));
}

// The connect built-ins' checks: false after their report, the result left as it was.
bool FunctionNetwork_ConnectArgs(int argc, const RValue* args)
{
    // The count is tested before args[0] is read. The comma operator makes each return yield false
    // once the report has been made.
    if (argc != 3) return Error_ReportFatal("Illegal argument count", false), false;
    const SocketSlot* slot = Network_Slot(Arg_GetInt32(args, 0));
    // Two cases count as illegal: a number with no slot, and a slot that holds no socket at the
    // moment.
    if (!slot || !slot->socket) return Error_ReportFatal("Illegal socket index", false), false;
    return true;
}
}  // namespace

void F_network_create_socket(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FunctionNetwork_Set(result, Network_CreateSocket(Arg_GetInt32(args, 0)));
}

void F_network_create_socket_ext(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FunctionNetwork_Set(result, Network_CreateSocketExt(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1)));
}

void F_network_create_server(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The last flag is the only difference from the raw server, which passes true.
    FunctionNetwork_Set(result, Network_CreateServer(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1),
                                                     Arg_GetInt32(args, 2), false));
}

void F_network_create_server_raw(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FunctionNetwork_Set(result, Network_CreateServer(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1),
                                                     Arg_GetInt32(args, 2), true));
}

void F_network_connect(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!FunctionNetwork_ConnectArgs(argc, args)) return;
    // The copy keeps the host text in this function's own storage while the remaining arguments
    // are read and the connection is made.
    const std::string host = Arg_GetString(args, 1);
    FunctionNetwork_Set(result,
                        Network_Connect(Arg_GetInt32(args, 0), host.c_str(), Arg_GetInt32(args, 2), false));
}

void F_network_connect_raw(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!FunctionNetwork_ConnectArgs(argc, args)) return;
    const std::string host = Arg_GetString(args, 1);
    // Here true selects the raw form, the same sense as for the servers; the UDP pair below uses
    // its flag the other way round.
    FunctionNetwork_Set(result,
                        Network_Connect(Arg_GetInt32(args, 0), host.c_str(), Arg_GetInt32(args, 2), true));
}

void F_network_send_packet(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The buffer id is turned into a buffer here, so Network_Send gets whatever Buffer_Get returns
    // for an unknown id. The size is read as 64 bits.
    FunctionNetwork_Set(result, Network_Send(Arg_GetInt32(args, 0), Buffer_Get(Arg_GetInt32(args, 1)),
                                             Arg_GetInt64(args, 2), ENetSend::Packet));
}

void F_network_send_raw(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FunctionNetwork_Set(result, Network_Send(Arg_GetInt32(args, 0), Buffer_Get(Arg_GetInt32(args, 1)),
                                             Arg_GetInt64(args, 2), ENetSend::Raw));
}

void F_network_send_broadcast(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Takes no host, only a port at index 1, so the buffer and the size sit at 2 and 3 rather than
    // at 3 and 4 as in the UDP sends.
    FunctionNetwork_Set(result,
                        Network_SendBroadcast(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1),
                                              Buffer_Get(Arg_GetInt32(args, 2)), Arg_GetInt64(args, 3)));
}

void F_network_send_udp(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const std::string host = Arg_GetString(args, 1);
    // Beware of the flag: true is the plain form here and false the raw one, the reverse of the
    // connect and server calls.
    FunctionNetwork_Set(result,
                        Network_SendUdp(Arg_GetInt32(args, 0), host.c_str(), Arg_GetInt32(args, 2),
                                        Buffer_Get(Arg_GetInt32(args, 3)), Arg_GetInt64(args, 4), true));
}

void F_network_send_udp_raw(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const std::string host = Arg_GetString(args, 1);
    FunctionNetwork_Set(result,
                        Network_SendUdp(Arg_GetInt32(args, 0), host.c_str(), Arg_GetInt32(args, 2),
                                        Buffer_Get(Arg_GetInt32(args, 3)), Arg_GetInt64(args, 4), false));
}

void F_network_resolve(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The resolved text lives until the end of the statement, long enough for the string value to
    // be created from it.
    RValue_CreateString(&result, Network_ResolveToText(Arg_GetString(args, 0)).c_str());
}

void F_network_destroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Gives no answer: result is left as it was, so a script can't tell from it whether a socket
    // was closed.
    Network_DestroySocket(Arg_GetInt32(args, 0));
}

void F_network_set_timeout(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FunctionNetwork_Set(
        result, Network_SetTimeout(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2)));
}

void F_network_set_config(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The option is a 32-bit number but its value is read as 64 bits, so large settings aren't cut
    // short.
    FunctionNetwork_Set(result, Network_SetConfig(Arg_GetInt32(args, 0), Arg_GetInt64(args, 1)));
}

// The order is behaviour: a built-in's id is its index in the global table.
const TBuiltinReg kNetworkBuiltins[] = {
    {"network_create_socket", F_network_create_socket, 1},
    {"network_create_socket_ext", F_network_create_socket_ext, 2},
    {"network_create_server", F_network_create_server, 3},
    {"network_create_server_raw", F_network_create_server_raw, 3},
    {"network_connect", F_network_connect, 3},
    {"network_connect_raw", F_network_connect_raw, 3},
    {"network_send_packet", F_network_send_packet, 3},
    {"network_send_raw", F_network_send_raw, 3},
    {"network_send_broadcast", F_network_send_broadcast, 4},
    {"network_send_udp", F_network_send_udp, 5},
    {"network_send_udp_raw", F_network_send_udp_raw, 5},
    {"network_resolve", F_network_resolve, 1},
    {"network_destroy", F_network_destroy, 1},
    {"network_set_timeout", F_network_set_timeout, 3},
    {"network_set_config", F_network_set_config, 2},
};
// Taken from the array, so a new entry needs no second edit here. The header's extern declaration
// gives this const its external linkage.
const size_t kNetworkBuiltinCount = std::size(kNetworkBuiltins);

void Network_Register()
{
    // Clearing comes with every registration, so calling this again while sockets are in use would
    // empty the table under them.
    Network_ClearTable();
    Code_Function_RegisterTable(kNetworkBuiltins, kNetworkBuiltinCount);
}
