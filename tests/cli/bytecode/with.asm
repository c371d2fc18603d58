.builtin id
.code say args=1
    push.v arg.#0
    call.i string 1
    call.i $PRINT 1
    popz.v
.code tag args=1
    push.v arg.#0
    call.i $PRINT 1
    popz.v
.code ctl_create
    push.i.e 0
    pushenv A1
A0:
    push.v self.id
    call.i say 1
    popz.v
A1:
    popenv A0
    push.i.e 1
    pushenv B1
B0:
    push.v self.id
    call.i say 1
    popz.v
B1:
    popenv B0
    push.i.e 2
    pushenv C1
C0:
    push.v self.id
    call.i say 1
    popz.v
C1:
    popenv C0
    push.i.e 3
    pushenv D1
D0:
    push.v self.id
    call.i say 1
    popz.v
D1:
    popenv D0
    push.i.e -1
    pushenv S1
S0:
    push.v self.id
    call.i say 1
    popz.v
    push.v other.id
    call.i say 1
    popz.v
S1:
    popenv S0
    push.i.e -4
    pushenv N1
N0:
    push.v self.id
    call.i say 1
    popz.v
N1:
    popenv N0
    push.i.e 1
    pushenv O1
O0:
    push.i.e -2
    pushenv P1
P0:
    push.v self.id
    call.i say 1
    popz.v
    push.v other.id
    call.i say 1
    popz.v
P1:
    popenv P0
    push.v self.id
    call.i say 1
    popz.v
O1:
    popenv O0
    push.i 100002
    pushenv I1
I0:
    push.v self.id
    call.i say 1
    popz.v
I1:
    popenv I0
    push.i 100099
    pushenv J1
J0:
    push.v self.id
    call.i say 1
    popz.v
J1:
    popenv J0
    push.i.e 0
    pushenv E1
E0:
    push.v self.id
    call.i say 1
    popz.v
    popenv exit
    b E2
E1:
    popenv E0
E2:
    push.v self.id
    call.i say 1
    popz.v
.code tagit
    push.d 0
