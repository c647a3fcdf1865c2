#pragma once

// Timer ids of the main window.
namespace TimerId {
inline constexpr unsigned ReceivePoll = 1;
inline constexpr unsigned Redial = 2;
inline constexpr unsigned Download = 3;
inline constexpr unsigned Upload = 4;
inline constexpr unsigned Paste = 5;
inline constexpr unsigned Blink = 6; // the VT terminal's blinking cursor and text
} // namespace TimerId

// How often each timer fires, in milliseconds.
namespace TimerInterval {
inline constexpr unsigned ReceivePoll = 50;
inline constexpr unsigned Redial = 1000; // the redial one second after BUSY or NO ANSWER
// A transfer's steps come often: each answers what has arrived, so a block never waits long
// for its ACK, nor an ACK for the next block (every time limit of a transfer is in
// milliseconds and does not depend on this).
inline constexpr unsigned Download = 5;
inline constexpr unsigned Upload = 5;
// A paste goes out in steps of a hundredth of a second, each as many bytes as the line carries
// in that time.
inline constexpr unsigned Paste = 10;
inline constexpr unsigned Blink = 500;
} // namespace TimerInterval
