#pragma once

// TODO(issue 7): the collision tree declares this with its own state.
// Set once a query over every instance has entered all objects' instances in the tree.
bool Collision_AllObjectsTracked();
