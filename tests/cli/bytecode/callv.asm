; A function value: a global read of a script's name. Its "length" pads the call.
.code say args=1
    push.v arg.#0
    call.i string 1
    call.i $PRINT 1
    popz.v
.code scr_f args=3
    push.v arg.#0
    call.i say 1
    popz.v
    push.v arg.#2
    call.i say 1
    popz.v
    push.s "returned"
    pop.i.s global.t
    push.v global.t
    ret.v
.code ctl_create
    push.v global.scr_f
    pop.i.v global.fv
    push.v global.fv
    push.d 3
    pop.i.d struct.length
    push.s "one"
    pop.i.s global.t
    push.v global.t
    call.i @@This@@ 0
    push.v global.fv
    call.v 1
    call.i say 1
    popz.v
