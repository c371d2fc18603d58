#pragma once

#include <cstdint>

struct VMFrame;

// How a run of the fast loop ended.
enum TVMRunEnd : int {
    VM_RUN_DONE,   // the code of depth 0 ended, or the run stopped (an error, an exception leaving the frame)
    VM_RUN_WORDS,  // the word loop goes on from the position the frame holds
};

// The interpreter's fast loop: runs the frame's decoded operations (Code_VMDecode.h) from the
// position the frame holds, returning into callers as their code ends, with every result and
// error the word loop gives. It hands over to the word loop, with the position stored, while
// breakpoints are in the code or where the position is not the start of an instruction.
// Returns the stack pointer; when done, what the word loop returns when it is done.
uint8_t* VM_RunDecoded(VMFrame* frame, uint8_t* sp, TVMRunEnd& end);
