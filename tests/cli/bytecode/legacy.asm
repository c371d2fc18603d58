.code say
    push.v arg.#0
    call.i string 1
    call.i $PRINT 1
    pop.i.v global.drop
.code ctl_create
    push.s "legacy"
    pop.i.s global.t
    push.v global.t
    call.i say 1
    pop.i.v global.drop
    push.e 1
    bt YES
    push.s "not reached"
    pop.i.s global.t
YES:
    push.d 4
    pop.i.d self.n
    push.v self.n
    call.i say 1
    pop.i.v global.drop
    call.i scr 0
    call.i say 1
    pop.i.v global.drop
.code scr
    push.s "from old script"
    pop.i.s global.t
    push.v global.t
    ret.v
