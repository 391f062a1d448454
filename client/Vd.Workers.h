#pragma once
// Worker threads of the platform client, and the road back to the main thread.
//
// Every worker is counted; the application object's destruction raises the closing flag (so
// transfers in flight stop), wakes whoever waits on the closing handlers, and waits for the
// count to reach zero. No worker outlives the application object.

#include <atomic>
#include <functional>

class TWorkers {
public:
    // Runs work on a new thread. False when no thread could be started (work does not run).
    static bool Run(std::function<void()> work);
    static int Pending();

    // Queues fn to the main thread without waiting; dropped when there is no application.
    static void PostToMain(std::function<void()> fn);

    // True while the application is closing; HTTP clients watch it to stop their transfers.
    static std::atomic<bool> &Closing();
    // Called once each time the application starts closing (to wake waiting workers).
    static void AddClosingHandler(std::function<void()> handler);
};
