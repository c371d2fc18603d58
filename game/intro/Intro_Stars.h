#pragma once

// The field of 64 drifting stars that today's best score and the high-score room lay in their
// Create events: one star a row, rows 10 pixels apart from the top, each at a random place in
// the left 240 pixels, moving right at a whole speed of 2 to 7 in one of three greys. The
// creator's newstar and b keep the last star and its shade.
class CInstance;

void Intro_LayStarField(CInstance* self, CInstance* other);
