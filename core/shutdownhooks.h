#pragma once
#include <functional>

// Work that must run when the event loop has returned, before the process-wide
// objects are destroyed: stopping and joining worker threads. main runs the hooks
// after the event loop; they run once, the last added first.
class ShutdownHooks
{
public:
    static void add(std::function<void()> hook);
    static void runAll();
};
