// taglock.h - the one lock of the module, held around every use of the pending tag
//
// The client may call from several threads at once ($dllcall runs each call
// on a worker thread of its own). The lock is a static object that needs no
// setup, so it holds whatever order the client loads and calls in.
#pragma once

// Waits for the lock and takes it. Not recursive: a holder never asks again.
void locktag();

// Gives the lock back; only its holder calls it.
void unlocktag();
