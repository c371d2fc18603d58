; Members of objects through scopes -9 (container.member) and -10 (container[key]), with the
; object runtime and the collector on. The scripts are functions nested in one container,
; which alone runs at start-up.
.code lib
    exit.i
.code say in=lib args=1
    push.v arg.#0
    call.i string 1
    call.i $PRINT 1
    popz.v
    exit.i
; An accessor's getter (self is the object read) and setter (the value arrives as argument 0).
.code getp in=lib
    push.v self.base
    ret.v
.code setp in=lib args=1
    push.v arg.#0
    pop.i.v self.base
    exit.i
.code ctl_create
    ; s = {}; s.a = 5; s.a; s.b (absent)
    call.i @@NewObject@@ 0
    pop.i.v global.s
    push.v global.s
    push.d 5
    pop.i.d struct.a
    push.v global.s
    push.v struct.a
    call.i say 1
    popz.v
    push.v global.s
    push.v struct.b
    call.i say 1
    popz.v
    ; s.p is an accessor: reading calls getp, writing calls setp
    push.d 10
    pop.i.d global.ten
    push.v global.s
    push.v global.ten
    pop.i.v struct.base
    push.v global.s
    push.d 100002
    pop.i.d global.t
    push.v global.t
    call.i @@script_ref@@ 1
    push.d 100003
    pop.i.d global.t
    push.v global.t
    call.i @@script_ref@@ 1
    call.i @@NewProperty@@ 2
    pop.i.v struct.p
    push.v global.s
    push.v struct.p
    call.i say 1
    popz.v
    push.v global.s
    push.d 20
    pop.i.d struct.p
    push.v global.s
    push.v struct.base
    call.i say 1
    popz.v
    ; s["k"] = "kay", read by key and by name; s[3] = "three", read by the key "3"
    push.s "k"
    pop.i.s global.key
    push.s "kay"
    pop.i.s global.t
    push.v global.t
    push.v global.key
    push.v global.s
    popv.v.v -10
    push.v global.key
    push.v global.s
    pushv.v -10
    call.i say 1
    popz.v
    push.v global.s
    push.v struct.k
    call.i say 1
    popz.v
    push.d 3
    pop.i.d global.three
    push.s "three"
    pop.i.s global.t
    push.v global.t
    push.v global.three
    push.v global.s
    popv.v.v -10
    push.s "3"
    pop.i.s global.key
    push.v global.key
    push.v global.s
    pushv.v -10
    call.i say 1
    popz.v
    ; an Array object by index: ["x", "y"][1]
    push.s "y"
    pop.i.s global.t
    push.v global.t
    push.s "x"
    pop.i.s global.t
    push.v global.t
    call.i @@NewArray@@ 2
    pop.i.v global.arr
    push.d 1
    pop.i.d global.one
    push.v global.one
    push.v global.arr
    pushv.v -10
    call.i say 1
    popz.v
    ; a string converts to an object: "abc".length
    push.s "abc"
    pop.i.s global.t
    push.v global.t
    push.v struct.length
    call.i say 1
    popz.v
    ; an inherited member called: s.hasOwnProperty("base")
    push.s "base"
    pop.i.s global.t
    push.v global.t
    push.v global.s
    push.v global.s
    push.v struct.hasOwnProperty
    call.v 1
    call.i say 1
    popz.v
    ; delete s.a gives true and s.a is then undefined
    push.v global.s
    pop.v.~ struct.a
    call.i say 1
    popz.v
    push.v global.s
    push.v struct.a
    call.i say 1
    popz.v
    ; (5).toString called with the string self "abc" throws; once caught, the string is whole
    push.s "abc"
    pop.i.s global.str
    push.d -1
    pop.i.d global.fin
    push.d @CAUGHT
    pop.i.d global.cat
    push.v global.fin
    push.v global.cat
    call.i @@try_hook@@ 2
    popz.v
    push.v global.str
    push.d 5
    pop.i.d global.five
    push.v global.five
    push.v struct.toString
    call.v 0
    popz.v
    b AFTER
CAUGHT:
    popz.v
    call.i @@try_unhook@@ 0
    popz.v
    call.i @@finish_catch@@ 0
    popz.v
AFTER:
    push.v global.str
    call.i say 1
    popz.v
    ; with (s): the struct is self for one pass
    push.v global.s
    pushenv W1 struct
W0:
    call.i @@This@@ 0
    push.v struct.base
    call.i say 1
    popz.v
W1:
    popenv W0
    ; with bad references ignored, a member of undefined is undefined
    push.s "VMBadRefsIgnore"
    pop.i.s global.t
    push.v global.t
    call.i debug_event 1
    popz.v
    call.i @@delete@@ 0
    push.v struct.x
    call.i say 1
    popz.v
