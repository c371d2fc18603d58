; What a pop stores by its layout and value type, deletes of locals, and ret with an immediate
; type.
.code say args=1
    push.v arg.#0
    call.i string 1
    call.i $PRINT 1
    popz.v
.code nothing
    ret.e
.code ctl_create
    ; an int64 stays one only in the reference-first layout; a bool word becomes a bool
    push.l 5
    pop.i.l global.x
    push.l 5
    pop.v.l global.y
    push.v global.x
    call.i is_int64 1
    call.i say 1
    popz.v
    push.v global.y
    call.i is_int64 1
    call.i say 1
    popz.v
    push.b 1
    pop.i.b global.z
    push.v global.z
    call.i is_bool 1
    call.i say 1
    popz.v
    ; delete of a local gives true only when it holds undefined
    call.i @@delete@@ 0
    pop.i.v local.u
    pop.v.~ local.u
    call.i say 1
    popz.v
    push.d 5
    pop.i.d local.n
    pop.v.~ local.n
    call.i say 1
    popz.v
    ; ret with the immediate type returns undefined
    call.i nothing 0
    call.i say 1
    popz.v
