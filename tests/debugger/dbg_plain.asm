; A game without line tables: no debug file is written for it.
.code plain_step
    push.d 1
    conv.d.v
    pop.v.v global.ticks
