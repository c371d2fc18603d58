.code say args=1
    push.v arg.#0
    call.i string 1
    call.i $PRINT 1
    popz.v
.code thrower
    push.s "boom"
    pop.i.s global.t
    push.v global.t
    call.i @@throw@@ 1
    popz.v
    push.s "not reached in thrower"
    pop.i.s global.t
    push.v global.t
    call.i say 1
    popz.v
.code middle
    call.i thrower 0
    popz.v
    push.s "not reached in middle"
    pop.i.s global.t
    push.v global.t
    call.i say 1
    popz.v
.code ctl_create
    push.d -1
    pop.i.d global.fin
    push.d @CATCH
    pop.i.d global.cat
    push.v global.fin
    push.v global.cat
    call.i @@try_hook@@ 2
    popz.v
    call.i middle 0
    popz.v
    push.s "not reached"
    pop.i.s global.t
    push.v global.t
    call.i say 1
    popz.v
    b DONE
CATCH:
    call.i say 1
    popz.v
    call.i @@try_unhook@@ 0
    popz.v
    call.i @@finish_catch@@ 0
    popz.v
DONE:
    push.s "after"
    pop.i.s global.t
    push.v global.t
    call.i say 1
    popz.v
