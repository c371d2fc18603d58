.builtin id
.code say args=1
    push.v arg.#0
    call.i string 1
    call.i $PRINT 1
    popz.v
.code obj_create
    push.s "> create"
    pop.i.s global.t
    push.v global.t
    call.i say 1
    popz.v
    call.i scr_value 0
    call.i say 1
    popz.v
    call.i scr_exit 0
    call.i say 1
    popz.v
    call.i scr_falls 0
    call.i say 1
    popz.v
    push.s "two"
    pop.i.s global.t
    push.v global.t
    push.d 1
    pop.i.d global.n
    push.v global.n
    call.i scr_args 2
    call.i say 1
    popz.v
    push.s "by index"
    pop.i.s global.t
    push.v global.t
    push.d 0
    pop.i.d global.n
    push.v global.n
    call.i script_execute 2
    popz.v
.code scr_value
    push.s "> value"
    pop.i.s local.a
    push.v local.a
    ret.v
    push.s "> after ret"
    pop.i.s local.a
.code scr_exit
    push.d 7
    exit.i
    push.d 8
.code scr_falls
    push.d 9
    pop.i.d local.q
.code scr_args args=2
    push.v arg.#1
    call.i say 1
    popz.v
    push.v arg.#0
    ret.v
.code room_code
    push.s "> room"
    pop.i.s global.t
    push.v global.t
    call.i say 1
    popz.v
