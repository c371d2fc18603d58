.code say args=1
    push.v arg.#0
    call.i string 1
    call.i $PRINT 1
    popz.v
.code ctl_create
    push.d 1
    pop.i.d self.a
    push.v self.a
    call.i say 1
    popz.v
    push.d 5
    pop.i.d global.g
    push.v global.g
    call.i say 1
    popz.v
    push.d 6
    pop.i.d globalorself.h
    push.v self.h
    call.i say 1
    popz.v
    push.d 7
    pop.i.d local.l
    push.v local.l
    call.i say 1
    popz.v
    push.v localorself.#100000
    call.i say 1
    popz.v
    push.v localchain.l
    call.i say 1
    popz.v
    push.d 8
    pop.i.d localorself.m
    push.v self.m
    call.i say 1
    popz.v
    push.i 2
    push.d 30
    pop.i.d self.arr[]
    push.d 2.9
    pop.i.d global.k
    push.v global.k
    push.v self.arr
    pushv.v -10
    call.i say 1
    popz.v
    push.d 31
    pop.i.d global.w
    push.v global.w
    push.v global.k
    push.v self.arr
    popv.v.v -10
    push.i 2
    push.v self.arr[]
    call.i say 1
    popz.v
    push.d 9
    pop.i.d chain.c
    push.v chain.c
    call.i say 1
    popz.v
