#pragma once
// Running plain work items elsewhere: on the main queue (the Qt event loop of the program's main
// thread, the thread of QCoreApplication::instance()) or on the shared background pool
// (QThreadPool::globalInstance()). Every function here returns at once and never runs the item
// inline, also when called on the main thread; each item runs at most once (exactly once unless its
// context object goes first).
//
// Work posted to the main thread names the QObject that bounds its life, an object of the main
// thread (the work runs on the context's thread): when that object is destroyed before the item's
// turn comes, the item is dropped, never run. A null context means the application object (work
// that lives as long as the program).
//
// Every callback the library runs from an event loop or a pool thread goes through runCallback():
// whatever it throws is written to the log and goes no further, so a failing observer, completion or
// work item never ends the process nor stops the work after it.
//
// The main queue needs a QCoreApplication: with none, an item sent to it is dropped with a log line.
#include <functional>

class QObject;

namespace qsw {

// Runs `work` on the main thread from its event loop, after the items already posted there; dropped
// when `context` is destroyed first.
void mainAsync(QObject* context, std::function<void()> work);

// Runs `work` on the main thread once `afterSeconds` have passed (counted from this call; zero or
// less means as soon as the event loop gets to it); dropped when `context` is destroyed first.
void mainAsync(QObject* context, double afterSeconds, std::function<void()> work);

// Runs `work` on the shared background pool. These pool calls are the library's own: the programs
// start pool work through the worker helper (WorkerCall.h), whose calls have an owner, a token and a
// wait at exit (the folder check refuses these outside utils/).
void globalQueueAsync(std::function<void()> work);

// Runs `work` on the shared background pool once `afterSeconds` have passed. The deadline is kept
// by a timer on the main event loop, so a blocked main thread delays the start.
void globalQueueAsync(double afterSeconds, std::function<void()> work);

// Runs `work` on the shared background pool and blocks the calling thread until it has run. When
// every pool thread is busy and the caller is itself a pool thread, the pool may hand the item to
// the waiting caller instead, which keeps a full pool from deadlocking.
void globalAsync(std::function<void()> work);

// The one catch barrier: runs `callback`; an exception escaping it is logged through Logger with
// `origin` (what kind of callback failed) and swallowed. Answers whether the callback returned
// normally.
bool runCallback(const char* origin, const std::function<void()>& callback);

// runCallback() for a plain work item.
void runWorkItem(const std::function<void()>& work);

}  // namespace qsw
