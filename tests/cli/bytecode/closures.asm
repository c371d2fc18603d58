; Function values with the object runtime and the collector on: closures over their maker's
; locals and arguments, bound self and arguments, an arguments object, and bytecode called back
; from the runtime. The scripts are functions nested in one container, which alone runs at
; start-up. While the collector is on, the first local of a call holds its arguments object:
; each function names that slot "arguments" before its own locals.
.code lib
    exit.i
.code say in=lib args=1
    push.v arg.#0
    call.i string 1
    call.i $PRINT 1
    popz.v
    exit.i
; maker(a): secret = "kept"; returns a closure of inner
.code maker in=lib args=1 flags=1
    pop.v.u localchain.arguments
    push.s "kept"
    pop.i.s local.secret
    push.d 100003
    pop.i.d global.t
    push.v global.t
    call.i @@script_ref@@ 1
    ret.v
; inner(b): the maker's local, its own argument, the maker's argument (one call out)
.code inner in=lib args=1 flags=1
    pop.v.u localchain.arguments
    push.v localchain.secret
    call.i say 1
    popz.v
    push.v arg.#0
    call.i say 1
    popz.v
    push.v arg.#256
    call.i say 1
    popz.v
    exit.i
; show(x, y): both arguments and self's tag
.code show in=lib args=2
    push.v arg.#0
    call.i say 1
    popz.v
    push.v arg.#1
    call.i say 1
    popz.v
    push.v self.tag
    call.i say 1
    popz.v
    exit.i
.code ctl_create
    ; fn = maker("outer"); fn("inner") after maker has returned
    push.s "outer"
    pop.i.s global.t
    push.v global.t
    call.i @@This@@ 0
    push.v global.maker
    call.v 1
    pop.i.v global.fn
    push.s "inner"
    pop.i.s global.t
    push.v global.t
    call.i @@This@@ 0
    push.v global.fn
    call.v 1
    popz.v
    ; b = show.bind({tag: "bound self"}, "bound"); b("late")
    push.s "bound"
    pop.i.s global.t
    push.v global.t
    push.s "bound self"
    pop.i.s global.t
    push.v global.t
    push.s "tag"
    pop.i.s global.t
    push.v global.t
    call.i @@NewObject@@ 2
    push.d 100004
    pop.i.d global.t
    push.v global.t
    call.i @@script_ref@@ 1
    pop.i.v global.show
    push.v global.show
    push.v global.show
    push.v struct.bind
    call.v 2
    pop.i.v global.b
    push.s "late"
    pop.i.s global.t
    push.v global.t
    call.i @@This@@ 0
    push.v global.b
    call.v 1
    popz.v
    ; ["p", "q"].forEach(say): the runtime calls the bytecode with (element, index, array)
    push.d 100001
    pop.i.d global.t
    push.v global.t
    call.i @@script_ref@@ 1
    push.s "q"
    pop.i.s global.t
    push.v global.t
    push.s "p"
    pop.i.s global.t
    push.v global.t
    call.i @@NewArray@@ 2
    pop.i.v global.arr
    push.v global.arr
    push.v global.arr
    push.v struct.forEach
    call.v 1
    popz.v
