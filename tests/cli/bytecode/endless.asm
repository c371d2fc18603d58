.code say args=1
    push.v arg.#0
    call.i string 1
    call.i $PRINT 1
    popz.v
.code obj_step
    push.s "> looping"
    pop.i.s global.t
    push.v global.t
    call.i say 1
    popz.v
AGAIN:
    b AGAIN
.code obj_end
    push.s "> game end"
    pop.i.s global.t
    push.v global.t
    call.i say 1
    popz.v
