#pragma once
// The pointer arrays through which orders name their objects. The arrays never own the objects.

#include <vector>

class rts_object_c;

using rts_object_array_t = std::vector<rts_object_c*>;
