#pragma once
// The message the interpreter thread posts to the main window, and its
// request codes (the message's request).
namespace orvale {

inline constexpr int WM_APP = 0x8000;
inline constexpr int WM_INTERPRETER = WM_APP + 400; // 33168, inside Qt's user event range

inline constexpr int ReqLineInput = '1'; // a line of input; the thread waits for the answer
inline constexpr int ReqFinished = '2';  // the program ended; the thread has ended
inline constexpr int ReqError = '3';     // an error was reported; the thread has ended
inline constexpr int ReqKeyInput = '4';  // one key of input; the thread waits for the answer

} // namespace orvale
