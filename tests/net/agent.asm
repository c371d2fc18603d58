; The network agents the Python peers of tests/net talk to. Each data file (agent_*.txt) makes
; one controller whose Create event opens what the peer asked for on the command line
; (parameter_string 4 and on), and every agent prints each Networking event it gets as one
; line, "net TYPE key=value ..." (a data line ends with the runner's clock, t=MICROSECONDS),
; and echoes each data packet back. A packet that begins with
; '!' is a command instead: "!q" ends the game, "!d" destroys the socket it came on, "!D" the
; server, "!s" is only printed.
.builtin async_load
.code say args=1
    push.v arg.#0
    call.i string 1
    call.i show_debug_message 1
    popz.v
.code param args=1
    ; the command-line word at index 4 + N, as a number
    push.v arg.#0
    push.d 4
    conv.d.v
    add.v.v
    call.i parameter_string 1
    ret.v
.code num args=1
    push.v arg.#0
    call.i param 1
    call.i real 1
    ret.v
.code kv args=1
    ; " key=value" of the event's map
    push.s " "
    conv.s.v
    push.v arg.#0
    add.v.v
    push.s "="
    conv.s.v
    add.v.v
    push.v arg.#0
    push.v self.async_load
    call.i ds_map_find_value 2
    call.i string 1
    add.v.v
    ret.v
.code get args=1
    push.v arg.#0
    push.v self.async_load
    call.i ds_map_find_value 2
    ret.v
.code send_hello args=1
    ; a packet "hello" on socket arg 0, and what the send gave
    push.d 1
    conv.d.v
    push.d 0
    conv.d.v
    push.d 16
    conv.d.v
    call.i buffer_create 3
    pop.i.v global.hb
    push.s "hello"
    conv.s.v
    push.d 13
    conv.d.v
    push.v global.hb
    call.i buffer_write 3
    popz.v
    push.d 5
    conv.d.v
    push.v global.hb
    push.v arg.#0
    call.i network_send_packet 3
    call.i string 1
    pop.i.v global.hr
    push.s "hello "
    conv.s.v
    push.v global.hr
    add.v.v
    call.i say 1
    popz.v
    push.v global.hb
    call.i buffer_delete 1
    popz.v
    exit.i
.code srv_create
    ; kind port max raw [destroy-on-connect]
    push.d 0
    conv.d.v
    pop.i.v global.udp
    push.d 4
    conv.d.v
    call.i num 1
    pop.i.v global.doc
    push.d 2
    conv.d.v
    call.i num 1
    push.d 1
    conv.d.v
    call.i num 1
    push.d 0
    conv.d.v
    call.i num 1
    push.d 3
    conv.d.v
    call.i num 1
    push.d 1
    conv.d.v
    set.v.v 3
    bt RAW
    call.i network_create_server 3
    b MADE
RAW:
    call.i network_create_server_raw 3
MADE:
    pop.i.v global.server
    push.s "server "
    conv.s.v
    push.v global.server
    call.i string 1
    add.v.v
    call.i say 1
    popz.v
.code cli_create
    ; kind host port raw non-blocking count
    push.d 0
    conv.d.v
    pop.i.v global.udp
    push.d 4
    conv.d.v
    call.i num 1
    push.d 1
    conv.d.v
    call.i network_set_config 2
    popz.v
    push.d 5
    conv.d.v
    call.i num 1
    pop.i.v global.left
AGAIN:
    push.v global.left
    push.d 0
    conv.d.v
    set.v.v 6
    bf DONE
    push.v global.left
    push.d 1
    conv.d.v
    sub.v.v
    pop.i.v global.left
    push.d 0
    conv.d.v
    call.i num 1
    call.i network_create_socket 1
    pop.i.v global.sock
    push.d 2
    conv.d.v
    call.i num 1
    push.d 1
    conv.d.v
    call.i param 1
    push.v global.sock
    push.d 3
    conv.d.v
    call.i num 1
    push.d 1
    conv.d.v
    set.v.v 3
    bt CRAW
    call.i network_connect 3
    b CMADE
CRAW:
    call.i network_connect_raw 3
CMADE:
    pop.i.v global.r
    push.s "connect "
    conv.s.v
    push.v global.sock
    call.i string 1
    add.v.v
    push.s " "
    conv.s.v
    add.v.v
    push.v global.r
    call.i string 1
    add.v.v
    call.i say 1
    popz.v
    ; a blocking connect that worked says hello at once
    push.v global.r
    push.d 0
    conv.d.v
    set.v.v 3
    bf AGAIN
    push.d 4
    conv.d.v
    call.i num 1
    push.d 0
    conv.d.v
    set.v.v 3
    bf AGAIN
    push.v global.sock
    call.i send_hello 1
    popz.v
    b AGAIN
DONE:
    exit.i
.code udp_create
    ; mode (0 a socket, 1 a datagram server) port reliable
    push.d 1
    conv.d.v
    pop.i.v global.udp
    push.d 0
    conv.d.v
    pop.i.v global.doc
    push.d 0
    conv.d.v
    call.i num 1
    push.d 1
    conv.d.v
    set.v.v 3
    bt USERVER
    push.d 1
    conv.d.v
    call.i num 1
    push.d 1
    conv.d.v
    call.i network_create_socket_ext 2
    pop.i.v global.server
    push.d 2
    conv.d.v
    call.i num 1
    push.d 1
    conv.d.v
    set.v.v 3
    bf USAY
    push.v global.server
    push.d 2
    conv.d.v
    call.i network_set_config 2
    popz.v
    b USAY
USERVER:
    push.d 8
    conv.d.v
    push.d 1
    conv.d.v
    call.i num 1
    push.d 1
    conv.d.v
    call.i network_create_server 3
    pop.i.v global.server
USAY:
    push.s "udp "
    conv.s.v
    push.v global.server
    call.i string 1
    add.v.v
    call.i say 1
    popz.v
.code net_event
    push.s "type"
    conv.s.v
    call.i get 1
    pop.i.v global.t
    push.s "net "
    conv.s.v
    push.v global.t
    call.i string 1
    add.v.v
    pop.i.v global.line
    push.v global.t
    push.d 3
    conv.d.v
    set.v.v 3
    bt DATA
    push.v global.t
    push.d 4
    conv.d.v
    set.v.v 3
    bt NBC
    ; connect (1) or disconnect (2)
    push.v global.line
    push.s "id"
    conv.s.v
    call.i kv 1
    add.v.v
    push.s "socket"
    conv.s.v
    call.i kv 1
    add.v.v
    push.s "port"
    conv.s.v
    call.i kv 1
    add.v.v
    push.s "other_port"
    conv.s.v
    call.i kv 1
    add.v.v
    push.s "ip"
    conv.s.v
    call.i kv 1
    add.v.v
    call.i say 1
    popz.v
    ; a server asked to destroy each client as it connects
    push.v global.t
    push.d 1
    conv.d.v
    set.v.v 3
    bf END
    push.v global.doc
    push.d 1
    conv.d.v
    set.v.v 3
    bf END
    push.s "socket"
    conv.s.v
    call.i get 1
    call.i network_destroy 1
    popz.v
    push.s "destroyed on connect"
    conv.s.v
    call.i say 1
    popz.v
    b END
NBC:
    push.v global.line
    push.s "socket"
    conv.s.v
    call.i kv 1
    add.v.v
    push.s "succeeded"
    conv.s.v
    call.i kv 1
    add.v.v
    push.s "ip"
    conv.s.v
    call.i kv 1
    add.v.v
    push.s "port"
    conv.s.v
    call.i kv 1
    add.v.v
    call.i say 1
    popz.v
    push.s "succeeded"
    conv.s.v
    call.i get 1
    push.d 1
    conv.d.v
    set.v.v 3
    bf END
    push.s "socket"
    conv.s.v
    call.i get 1
    call.i send_hello 1
    popz.v
    b END
DATA:
    push.v global.line
    push.s "id"
    conv.s.v
    call.i kv 1
    add.v.v
    push.s "size"
    conv.s.v
    call.i kv 1
    add.v.v
    push.s "ip"
    conv.s.v
    call.i kv 1
    add.v.v
    push.s "port"
    conv.s.v
    call.i kv 1
    add.v.v
    push.s " t="
    conv.s.v
    add.v.v
    call.i get_timer 0
    call.i string 1
    add.v.v
    call.i say 1
    popz.v
    push.s "buffer"
    conv.s.v
    call.i get 1
    pop.i.v global.b
    push.s "size"
    conv.s.v
    call.i get 1
    pop.i.v global.n
    push.s "id"
    conv.s.v
    call.i get 1
    pop.i.v global.id
    ; '!' opens a command
    push.d 1
    conv.d.v
    push.d 0
    conv.d.v
    push.v global.b
    call.i buffer_peek 3
    push.d 33
    conv.d.v
    set.v.v 3
    bf ECHO
    push.d 1
    conv.d.v
    push.d 1
    conv.d.v
    push.v global.b
    call.i buffer_peek 3
    pop.i.v global.c
    push.v global.c
    push.d 113
    conv.d.v
    set.v.v 3
    bf NOTQ
    push.s "quitting"
    conv.s.v
    call.i say 1
    popz.v
    call.i game_end 0
    popz.v
    b END
NOTQ:
    push.v global.c
    push.d 100
    conv.d.v
    set.v.v 3
    bf NOTD
    push.v global.id
    call.i network_destroy 1
    popz.v
    push.s "destroyed"
    conv.s.v
    call.i say 1
    popz.v
    b END
NOTD:
    push.v global.c
    push.d 68
    conv.d.v
    set.v.v 3
    bf END
    push.v global.server
    call.i network_destroy 1
    popz.v
    push.s "destroyed server"
    conv.s.v
    call.i say 1
    popz.v
    b END
ECHO:
    push.v global.udp
    push.d 1
    conv.d.v
    set.v.v 3
    bt UECHO
    push.v global.n
    push.v global.b
    push.v global.id
    call.i network_send_packet 3
    b SAYECHO
UECHO:
    push.v global.n
    push.v global.b
    push.s "port"
    conv.s.v
    call.i get 1
    push.s "ip"
    conv.s.v
    call.i get 1
    push.v global.id
    call.i network_send_udp 5
SAYECHO:
    call.i string 1
    pop.i.v global.er
    push.s "echo "
    conv.s.v
    push.v global.er
    add.v.v
    call.i say 1
    popz.v
END:
    exit.i
.code lim_create
    ; the table's limits: 1,024 sockets, then the 1,025th socket and a server; the client
    ; maximum of a server; an unknown configuration; a reliable send of nothing (to the port
    ; given, where nothing listens)
    push.d 0
    conv.d.v
    pop.i.v global.i
LFILL:
    push.v global.i
    push.d 1024
    conv.d.v
    set.v.v 1
    bf LFULL
    push.d 0
    conv.d.v
    call.i network_create_socket 1
    popz.v
    push.v global.i
    push.d 1
    conv.d.v
    add.v.v
    pop.i.v global.i
    b LFILL
LFULL:
    push.d 0
    conv.d.v
    call.i network_create_socket 1
    call.i string 1
    pop.i.v global.r
    push.s "socket 1025: "
    conv.s.v
    push.v global.r
    add.v.v
    call.i say 1
    popz.v
    push.d 1
    conv.d.v
    push.d 0
    conv.d.v
    push.d 0
    conv.d.v
    call.i network_create_server 3
    call.i string 1
    pop.i.v global.r
    push.s "server 1025: "
    conv.s.v
    push.v global.r
    add.v.v
    call.i say 1
    popz.v
    push.d 0
    conv.d.v
    pop.i.v global.i
LFREE:
    push.v global.i
    push.d 1024
    conv.d.v
    set.v.v 1
    bf LFREED
    push.v global.i
    call.i network_destroy 1
    popz.v
    push.v global.i
    push.d 1
    conv.d.v
    add.v.v
    pop.i.v global.i
    b LFREE
LFREED:
    push.d 1014
    conv.d.v
    push.d 0
    conv.d.v
    push.d 0
    conv.d.v
    call.i network_create_server 3
    pop.i.v global.r
    push.s "server 1014: "
    conv.s.v
    push.v global.r
    call.i string 1
    add.v.v
    call.i say 1
    popz.v
    push.v global.r
    call.i network_destroy 1
    popz.v
    push.d 1015
    conv.d.v
    push.d 0
    conv.d.v
    push.d 0
    conv.d.v
    call.i network_create_server 3
    call.i string 1
    pop.i.v global.r
    push.s "server 1015: "
    conv.s.v
    push.v global.r
    add.v.v
    call.i say 1
    popz.v
    push.d 0
    conv.d.v
    push.d 7
    conv.d.v
    call.i network_set_config 2
    call.i string 1
    pop.i.v global.r
    push.s "config 7: "
    conv.s.v
    push.v global.r
    add.v.v
    call.i say 1
    popz.v
    ; a reliable datagram of no bytes
    push.d 1
    conv.d.v
    call.i network_create_socket 1
    pop.i.v global.sock
    push.v global.sock
    push.d 2
    conv.d.v
    call.i network_set_config 2
    popz.v
    push.d 1
    conv.d.v
    push.d 0
    conv.d.v
    push.d 16
    conv.d.v
    call.i buffer_create 3
    pop.i.v global.b
    push.d 0
    conv.d.v
    push.v global.b
    push.d 0
    conv.d.v
    call.i num 1
    push.s "127.0.0.1"
    conv.s.v
    push.v global.sock
    call.i network_send_udp 5
    call.i string 1
    pop.i.v global.r
    push.s "udp size 0: "
    conv.s.v
    push.v global.r
    add.v.v
    call.i say 1
    popz.v
    push.s "done"
    conv.s.v
    call.i say 1
    popz.v
.code lim_step
    call.i game_end 0
    popz.v
