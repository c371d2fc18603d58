; The code of the load-sequence seeds: an object's events, a script, a room's creation code
; and a time line's moment.
.code scr_add args=2
    push.v arg.#0
    push.v arg.#1
    add.v.v
    ret.v
.code obj_create
    push.d 3
    pop.v.d self.hp
    push.v self.hp
    push.v self.hp
    call.i scr_add 2
    pop.i.v global.sum
.code obj_step
    push.v self.hp
    push.d 1
    sub.d.v
    pop.v.v self.hp
.code room_code
    push.s "room"
    pop.i.s global.name
.code tl_moment
    push.d 0
    pop.v.d self.hp
