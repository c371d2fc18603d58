; The game the remote-debugger tests attach to (dbg_client.py). The controller's Create event
; makes what the payload checks read (a list of 60 items, grids of 20 x 20 and 21 x 20, a
; buffer of 1,500 bytes, a red 2 x 2 surface) and says so with show_debug_message; its Step
; event counts frames on lines 10 to 13, calling add_one (lines 20 and 21) on line 11, which the breakpoint and stepping checks stop on;
; with an asker (dbg_dialog.txt) the third Step opens a question.
.code add_one args=1
.line 20 var r = argument0 + 1
    push.v arg.#0
    push.i.e 1
    add.i.v
    pop.v.v local.r
.line 21 return r
    push.l.v r
    ret.v
.code ctl_create
    push.d 0
    conv.d.v
    pop.v.v global.counter
    push.d 0
    conv.d.v
    pop.v.v global.result
    push.d 0
    conv.d.v
    pop.v.v global.ask
    call.i ds_list_create 0
    pop.v.v global.lst
    push.d 0
    conv.d.v
    pop.v.v global.i
LIST:
    push.v global.i
    push.v global.lst
    call.i ds_list_add 2
    popz.v
    push.v global.i
    push.i.e 1
    add.i.v
    pop.v.v global.i
    push.v global.i
    push.d 60
    conv.d.v
    set.v.v 1
    bt LIST
    push.d 20
    conv.d.v
    push.d 20
    conv.d.v
    call.i ds_grid_create 2
    pop.v.v global.g20
    push.d 20
    conv.d.v
    push.d 21
    conv.d.v
    call.i ds_grid_create 2
    pop.v.v global.g21
    push.d 1
    conv.d.v
    push.d 0
    conv.d.v
    push.d 1500
    conv.d.v
    call.i buffer_create 3
    pop.v.v global.buf
    push.d 1500
    conv.d.v
    push.d 7
    conv.d.v
    push.d 1
    conv.d.v
    push.d 0
    conv.d.v
    push.v global.buf
    call.i buffer_fill 5
    popz.v
    push.d 2
    conv.d.v
    push.d 2
    conv.d.v
    call.i surface_create 2
    pop.v.v global.surf
    push.v global.surf
    call.i surface_set_target 1
    popz.v
    push.d 255
    conv.d.v
    call.i draw_clear 1
    popz.v
    call.i surface_reset_target 0
    popz.v
    push.s "ctl created"
    conv.s.v
    call.i show_debug_message 1
    popz.v
.code ctl_step
.line 10 global.counter += 1
    push.v global.counter
    push.i.e 1
    add.i.v
    pop.v.v global.counter
.line 11 global.result = add_one(global.counter)
    push.v global.counter
    call.i add_one 1
    pop.v.v global.result
.line 12 global.after = global.result * 2
    push.v global.result
    push.i.e 2
    mul.i.v
    pop.v.v global.after
.line 13 if (global.counter == 3 && global.ask) show_question("Go on?")
    push.v global.counter
    push.i.e 3
    set.i.v 3
    bf DONE
    push.v global.ask
    push.d 0
    conv.d.v
    set.v.v 4
    bf DONE
    push.s "Go on?"
    conv.s.v
    call.i show_question 1
    pop.v.v global.answer
DONE:
.code ask_on
    push.d 1
    conv.d.v
    pop.v.v global.ask
