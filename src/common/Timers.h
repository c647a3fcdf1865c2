#pragma once

// Timer ids of the main window.
namespace TimerId {
inline constexpr unsigned ReceivePoll = 1;
inline constexpr unsigned Redial = 2;
inline constexpr unsigned Download = 3;
inline constexpr unsigned Upload = 4;
} // namespace TimerId

// How often each timer fires, in milliseconds.
namespace TimerInterval {
inline constexpr unsigned ReceivePoll = 50;
inline constexpr unsigned Redial = 1000; // the redial one second after BUSY or NO ANSWER
inline constexpr unsigned Download = 50;
inline constexpr unsigned Upload = 50;
} // namespace TimerInterval
