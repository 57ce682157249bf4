#pragma once
// Running plain work items elsewhere: on the main queue (the Qt event loop of the program's main
// thread, the thread of QCoreApplication::instance()) or on the shared background pool
// (QThreadPool::globalInstance()). Every function here returns at once and never runs the item
// inline, also when called on the main thread; each item runs exactly once. Work items have no way
// to report a failure: an exception escaping one is caught and written to standard error so that it
// never unwinds through the event loop or a pool thread.
//
// The main queue needs a QCoreApplication: with none, an item sent to it is dropped with a warning.
#include <functional>

namespace qsw {

// Runs `work` on the main thread from its event loop, after the items already posted there.
void mainAsync(std::function<void()> work);

// Runs `work` on the main thread once `afterSeconds` have passed (counted from this call; zero or
// less means as soon as the event loop gets to it).
void mainAsync(double afterSeconds, std::function<void()> work);

// Runs `work` on the shared background pool.
void globalQueueAsync(std::function<void()> work);

// Runs `work` on the shared background pool once `afterSeconds` have passed. The deadline is kept
// by a timer on the main event loop, so a blocked main thread delays the start.
void globalQueueAsync(double afterSeconds, std::function<void()> work);

// Runs `work` on the shared background pool and blocks the calling thread until it has run. When
// every pool thread is busy and the caller is itself a pool thread, the pool may hand the item to
// the waiting caller instead, which keeps a full pool from deadlocking.
void globalAsync(std::function<void()> work);

// Runs one work item the way the functions above do: an exception escaping it is caught and written
// to standard error. For other runners of plain work items in this library.
void runWorkItem(const std::function<void()>& work);

}  // namespace qsw
