.code say args=1
    push.v arg.#0
    call.i string 1
    call.i $PRINT 1
    popz.v
.code show3
    call.i say 1
    popz.v
    call.i say 1
    popz.v
    call.i say 1
    popz.v
.code ctl_create
    push.d 1
    pop.i.d global.a
    push.d 2
    pop.i.d global.b
    push.d 3
    pop.i.d global.c
    push.v global.a
    push.v global.b
    dup.v 0
    call.i say 1
    popz.v
    call.i say 1
    popz.v
    call.i say 1
    popz.v
    push.v global.a
    push.v global.b
    dup.v 1
    call.i say 1
    popz.v
    call.i say 1
    popz.v
    call.i say 1
    popz.v
    call.i say 1
    popz.v
    push.v global.a
    push.v global.b
    dup.v 0x0111
    call.i say 1
    popz.v
    call.i say 1
    popz.v
    push.v global.a
    push.v global.b
    push.v global.c
    dup.v 0x0112
    call.i say 1
    popz.v
    call.i say 1
    popz.v
    call.i say 1
    popz.v
    push.v global.a
    push.v global.b
    pop.e.v 4 0
    call.i say 1
    popz.v
    call.i say 1
    popz.v
