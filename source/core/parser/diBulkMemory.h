#pragma once
// Memory for the records a compile makes by the hundred thousand (parse-tree nodes,
// instructions): fixed-size chunks carved from large blocks that the system may back with
// huge pages.
//
// A compile of a large unit touches tens of megabytes of such records. Taken from the general
// heap, every fresh 4 KB page costs a page fault, and on a first compile in a process (what
// opening a project is) those faults cost more than the compile's own work. A large block
// costs one fault where huge pages are available, and a handful of system calls otherwise.
// Chunks go back to a shared list when their records are freed, so the units a project
// compiles one after the other reuse the same memory; blocks stay mapped, and what lies in free
// chunks beyond a reserve goes back to the system when asked (TrimFree). The first
// few chunks of a process are ordinary pages, so that a short script does not back a whole
// huge page for the few kilobytes it writes.

#include <cstddef>

namespace dibulk {

constexpr std::size_t kChunkSize = 64 * 1024;

// A chunk of kChunkSize bytes, aligned for any record; its contents are undefined. Safe from
// any thread. A bulk taker fills chunk after chunk (a large unit's records): it is given chunks
// that are backed, or of a new block, never those given back to the system, which would be
// backed again one small page (and one page fault) at a time.
void *TakeChunk(bool bulk = false);
// Says that a large text is about to be worked on: chunks taken from now on come from huge-page
// blocks even while ordinary ones are left. Safe from any thread.
void ExpectLargeWork();
// Hands a chunk from TakeChunk back for reuse.
void GiveChunk(void *chunk);
// Hands count chunks back at once.
void GiveChunks(void *const *chunks, std::size_t count);
// Gives the memory of the free chunks back to the system, all but the keep bytes taken most
// recently: what a large compile took goes back when it ends, and the next compiles of a
// project find their usual few chunks still in place. A chunk given back stays in the pool and
// is backed again when next written. Safe from any thread.
void TrimFree(std::size_t keep);

// Records carved from chunks and kept for reuse (TdiRecordBlocks) hold chunks the pool never
// sees free. A holder registers how it gives its wholly free chunks back (GiveChunk); ReleaseIdle
// asks every holder, then gives the memory of every free chunk back (TrimFree(0)): what a
// closed project leaves goes back whole. Call it on the thread that compiles.
void AddHolder(void (*giveBackFree)());
void ReleaseIdle();

} // namespace dibulk
