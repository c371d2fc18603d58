.code say args=1
    push.v arg.#0
    call.i string 1
    call.i $PRINT 1
    popz.v
.code thrower args=1
    push.v arg.#0
    push.i.e 0
    set.i.v 6
    bf QUIET
    push.v arg.#0
    call.i @@throw@@ 1
    popz.v
QUIET:
    push.v arg.#0
    ret.v
.code middle args=1
    push.v arg.#0
    call.i thrower 1
    push.i.e 10
    add.i.v
    ret.v
.code ctl_create
    push.i 0
    pop.v.i local.i
LOOP:
    push.d -1
    pop.i.d global.fin
    push.d @CATCH
    pop.i.d global.cat
    push.v global.fin
    push.v global.cat
    call.i @@try_hook@@ 2
    popz.v
    push.l.v i
    call.i middle 1
    call.i say 1
    popz.v
    call.i @@try_unhook@@ 0
    popz.v
    b NEXT
CATCH:
    call.i say 1
    popz.v
    call.i @@try_unhook@@ 0
    popz.v
    call.i @@finish_catch@@ 0
    popz.v
NEXT:
    push.l.v i
    push.i.e 1
    add.i.v
    pop.v.v local.i
    push.l.v i
    push.i 3
    set.i.v 1
    bt LOOP
    push.s "after"
    pop.i.s global.t
    push.v global.t
    call.i say 1
    popz.v
