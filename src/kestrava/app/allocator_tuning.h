#pragma once
// Allocator settings for a program that holds the whole journal as many small JSON nodes.
namespace kestrava {

// Large blocks (a journal's text, the list of its trades) come from the system directly instead
// of the heap: freeing one there would make the allocator sweep every small free block first,
// which costs a read of a large journal a fifth of its time. The heap's top is grown once in
// large pages and kept, so the start's first windows and reads do not fault page by page.
// Call once at start, before threads.
void tune_allocator();

// Hands the heap's free pages back to the system, on any thread: after a large structure of small
// parts (a long journal's records or rows) was freed, which the heap otherwise keeps. A heap with
// little more free than the block grown at start keeps it.
void return_free_memory();

}  // namespace kestrava
