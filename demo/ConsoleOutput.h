// Where the program's command-line texts go: a Windows GUI program has no
// console of its own. Its standard output or error when the caller gave it
// one (a redirection, a pipe), else the console of the process that started
// it, else none; without any, the caller shows a message box instead. Never
// fails when there is nowhere to write.
#pragma once

enum class ConsoleStream
{
    Output, // usage on request, the benchmark's summary
    Error,  // faults of the command line and of the run
};

// True when WriteConsoleText has somewhere to write.
bool ConsoleAvailable(ConsoleStream stream);
void WriteConsoleText(ConsoleStream stream, const char* text);
// The text on the console when there is one, otherwise in a message box with
// the program's caption and the icon of the stream (information or error).
void ShowConsoleOrBox(ConsoleStream stream, const char* text);
