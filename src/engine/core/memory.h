#pragma once
// The process's memory and the system: what the allocator keeps of freed memory.

namespace engine {

// Hands the free pages the C allocator keeps for reuse back to the system. glibc's malloc
// keeps freed memory inside its heap; after a large unload (a level's nodes, meshes and
// bodies) that is tens of megabytes the process would otherwise hold for ever. Costs a walk
// over the allocator's free lists (about a millisecond), so it is meant for such moments, not
// for every frame. Does nothing where the allocator offers no such call.
void release_free_memory();

}  // namespace engine
