#pragma once

#include <functional>

// The screen cursor shapes the program uses.
enum TCursor { crDefault = 0, crHourGlass = -11 };

// The application-wide calls of the long runs: the screen cursor, one pass of
// the event loop, and the request to end the program.
class AppControl {
public:
    // The cursor is a value, not a stack: crDefault clears the hourglass
    // however many times it was set before.
    static void setCursor(TCursor cursor);
    static TCursor cursor();

    // Handles the events waiting in the queue, then returns.
    static void processMessages();

    // Asks the program to end: raises the terminate request, which the long
    // runs poll, and ends the event loop once control is back in it.
    static void terminate();
    static bool terminated();

    // Runs an event handler as the application runs every handler: an
    // exception that leaves it is shown in the error box with its message, and
    // the event loop goes on. Nothing ever leaves this call.
    static void handled(const std::function<void()>& handler);

    // Lowers the terminate request again (a test runs the program's loop more
    // than once).
    static void resetTerminated();
};
