; A function that an array's forEach calls, and that calls the same forEach again: each call
; re-enters the interpreter through the native method, without end. The run must stop with
; an error, not overflow the native stack.
.code lib
    exit.i
.code say in=lib args=1
    push.v arg.#0
    call.i string 1
    call.i $PRINT 1
    popz.v
    exit.i
.code visit in=lib args=1
    push.v global.fn
    push.v global.arr
    push.v global.arr
    push.v struct.forEach
    call.v 1
    popz.v
    exit.i
.code ctl_create
    push.s "x"
    pop.i.s global.t
    push.v global.t
    call.i @@NewArray@@ 1
    pop.i.v global.arr
    push.d 100002
    pop.i.d global.t
    push.v global.t
    call.i @@script_ref@@ 1
    pop.i.v global.fn
    push.s "visiting"
    pop.i.s global.t
    push.v global.t
    call.i say 1
    popz.v
    push.v global.fn
    push.v global.arr
    push.v global.arr
    push.v struct.forEach
    call.v 1
    popz.v
    push.s "not reached"
    pop.i.s global.t
    push.v global.t
    call.i say 1
    popz.v
